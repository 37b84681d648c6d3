#include "host/World.h"

#include <sys/stat.h>
#include <dirent.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefaults.h"
#include "engine/scheduler/Scheduler.h"
#include "host/HostServices.h"
#include "shared/Singleton.h"
#include "script/LuaSystem.h"

namespace varn {

World* World::mInstance = nullptr;
std::string World::mPatchPath;

namespace {

const char* const kAppVersionKey = "app-version-key";
const char* const kResetScriptSystemKey = "World::resetScriptSystem";
const char* const kStartupScript = "su";

// The version configuration the application version was computed from.
AppVersionConfig gVersionCache;

LuaSystem* lua() { return Singleton<LuaSystem>::Instance(); }

}  // namespace

void clearAppVersionCache() { gVersionCache = AppVersionConfig(); }

World::World() { mInstance = this; }

World::~World() {
    if (mInstance == this) mInstance = nullptr;
}

engine::Director* World::getDirector() const { return engine::Director::getInstance(); }

bool World::init() {
    HostServices& services = hostServices();
    if (!services.initAniStrings()) return false;
    if (!services.initAniManager(1)) return false;  // 1: the binary xani reader
    // Once per process, before any search path reaches the patch folder
    // (a script reload must not touch an update that is running).
    services.recoverUpdateInstall();
    if (!initLuaEngine()) return false;
    if (!initStaticData()) return false;
    if (!services.initGameAPI()) return false;
    initDisplay();
    startScriptSystem();
    return true;
}

bool World::initLuaEngine() const {
    engine::FileUtils& files = engine::FileUtils::instance();
    engine::UserDefaults& defaults = engine::UserDefaults::instance();

    // The version must come from the application's own files, before any
    // patch folder can shadow them.
    files.setSearchPaths({"assets"});
    const int version = getAppVersion();
    const int stored = defaults.getIntegerForKey(kAppVersionKey, 0);
    if (stored == 0) {
        defaults.setIntegerForKey(kAppVersionKey, version);
    } else if (stored < version) {
        // An upgraded application must not run an update downloaded for the
        // version before it.
        hostServices().resetUpdateState();
        defaults.setIntegerForKey(kAppVersionKey, version);
    }

    createCacheDir();

    const std::string writable = files.getWritablePath();
    const std::string patch = writable + "Patch";
    const std::string patchScripts = patch + "/scripts";
    const std::string cache = writable + "Cache";
    std::vector<std::string> paths{patch, patchScripts, cache};
    if (!mPatchPath.empty()) {
        engine::log("%s", mPatchPath.c_str());
        paths.push_back(mPatchPath);
    }
    for (const char* p : {"Resources", "Resources/res/img/card", "scripts", "assets", "assets/scripts"})
        paths.emplace_back(p);
    files.setSearchPaths(paths);

    LuaSystem* system = lua();
    if (!system->init()) return false;
    system->addSearchPath(patchScripts.c_str());
    system->addSearchPath("scripts");

    // The start-up script; when it cannot be read the runtime stays up
    // without it.
    const std::string fullPath = files.fullPathForFilename(kStartupScript);
    size_t size = 0;
    unsigned char* chunk = hostServices().loadStartupScript(fullPath, &size);
    if (chunk) {
        // Buffers come NUL-terminated; a plain read may not be, so copy
        // the chunk into a string of its exact size.
        const std::string code(reinterpret_cast<const char*>(chunk), size);
        delete[] chunk;
        system->executeChunk(code, kStartupScript);
    }
    return true;
}

int World::getAppVersion() const {
    if (gVersionCache.empty()) {
        gVersionCache = hostServices().readVersionConfig();
        hostServices().touchPackageManager();
    }
    return gVersionCache.major * 10000 + gVersionCache.minor * 100 + gVersionCache.tiny;
}

void World::createCacheDir() const {
    const std::string path = engine::FileUtils::instance().getWritablePath() + "Cache";
    if (DIR* dir = opendir(path.c_str())) {
        closedir(dir);
        return;
    }
    mkdir(path.c_str(), 0777);
}

void World::initDisplay() const {
    engine::Director* director = getDirector();
    engine::View* view = hostServices().glView();
    director->setView(view);
    director->setProjection2D();
    view->setDesignResolutionSize(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::FixedWidth);
    const engine::Size design = view->getDesignResolutionSize();
    engine::log("DesignResolution %dx%d", static_cast<int>(design.width), static_cast<int>(design.height));
    director->setDisplayStats(false);
}

void World::startScriptSystem() { lua()->executeGlobalFunction("onGameStart"); }
void World::pause() { lua()->executeGlobalFunction("onGamePause"); }
void World::resume() { lua()->executeGlobalFunction("onGameResume"); }

void World::reloadScriptSystem() {
    getDirector()->getScheduler()->schedule(
        this, kResetScriptSystemKey, [this](float dt) { resetScriptSystem(dt); }, 0, 0, 0, false);
}

void World::resetScriptSystem(float) {
    engine::Scheduler* scheduler = getDirector()->getScheduler();
    scheduler->unschedule(this, kResetScriptSystemKey);
    lua()->shutdown();
    scheduler->removeAllScriptEntries();
    engine::FileUtils::instance().purgeCachedEntries();
    initLuaEngine();
    startScriptSystem();
}

void World::shutdown() {
    shutdownStaticData();
    lua()->shutdown();
    hostServices().stopNetwork();
    hostServices().shutdownAni();
}

void World::endToLua() { getDirector()->end(); }

}  // namespace varn
