#include "host/HostServices.h"

#include "engine/director/View.h"
#include "engine/director/GLView.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"

namespace varn {
namespace {

// The device's view: the GL surface the platform made current when it
// first asks (from the renderer-init entry, on its GL thread); a view
// without GL where no context is current (a host that draws nothing).
engine::View* defaultGlView() {
    static engine::View* view = [] {  // lives as long as the process
        engine::View* surface = engine::GLView::createForSurface(1, 1, nullptr);
        return surface ? surface : engine::View::create();
    }();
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
    s.stopNetwork = [] {};
    s.installFrameHooks = [](engine::Director*) {};
    s.setAudioPaused = [](bool) {};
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
    VersionConfig config;
    size_t size = 0;
    unsigned char* data = engine::FileUtils::instance().getFileData("version", "rb", &size);
    if (!data) return AppVersionConfig();
    parseVersionConfig(reinterpret_cast<const char*>(data), size, &config);
    delete[] data;
    return AppVersionConfig(config);
}

}  // namespace varn
