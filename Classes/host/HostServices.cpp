#include "host/HostServices.h"

#include <tinyxml2.h>

#include "engine/director/View.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"

namespace varn {
namespace {

engine::View* defaultGlView() {
    static engine::View* view = engine::View::create();  // lives as long as the process
    return view;
}

unsigned char* readPlainFile(const std::string& fullPath, size_t* size) {
    return engine::FileUtils::instance().getFileData(fullPath, "rb", size);
}

HostServices makeDefaults() {
    HostServices s;
    s.initAniStrings = [] { return true; };
    s.initAniManager = [](int) { return true; };
    s.shutdownAni = [] {};
    s.readVersionConfig = readPlainVersionFile;
    s.touchPackageManager = [] {};
    s.resetUpdateState = [] {};
    s.recoverUpdateInstall = [] {};
    s.loadStartupScript = readPlainFile;
    s.initGameAPI = [] { return true; };
    s.installFrameHooks = [](engine::Director*) {};
    s.glView = defaultGlView;
    s.restoreGLContext = [] {
        engine::NotificationCenter::instance().postNotification("event_come_to_foreground");
    };
    installSubsystemHooks(s);
    return s;
}

}  // namespace

HostServices& hostServices() {
    static HostServices services = makeDefaults();
    return services;
}

void resetHostServices() { hostServices() = makeDefaults(); }

AppVersionConfig readPlainVersionFile() {
    AppVersionConfig config;
    size_t size = 0;
    unsigned char* data = engine::FileUtils::instance().getFileData("version", "rb", &size);
    if (!data) return config;
    tinyxml2::XMLDocument doc;
    const bool parsed = doc.Parse(reinterpret_cast<const char*>(data), size) == tinyxml2::XML_SUCCESS;
    delete[] data;
    const tinyxml2::XMLElement* conf = parsed ? doc.FirstChildElement("conf") : nullptr;
    if (!conf) return config;
    auto text = [conf](const char* name) {
        const char* v = conf->Attribute(name);
        return std::string(v ? v : "");
    };
    config.platform = text("platform");
    config.pub = text("pub");
    config.sub = text("sub");
    config.major = conf->IntAttribute("major", 0);
    config.minor = conf->IntAttribute("minor", 0);
    config.tiny = conf->IntAttribute("tiny", 0);
    config.anysdk = conf->BoolAttribute("anysdk", false);
    config.third_platform_sdk = conf->BoolAttribute("third_platform_sdk", false);
    config.fbi = conf->BoolAttribute("fbi", false);
    return config;
}

}  // namespace varn
