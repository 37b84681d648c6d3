#pragma once
// The application's root object: owns the start-up order (animation
// string pool and data manager, Lua runtime with its search paths, patch
// folder and start-up script, script HTTP service, display), hands the
// life-cycle events to the scripts and restarts or stops the script runtime.
//
// A scene node only so that it can be a scheduler target; it is never put
// into the scene graph. One instance, made by Singleton<World>::Instance()
// and never freed. The other subsystems it calls are reached through
// hostServices() (HostServices.h).
#include <string>

#include "engine/scene/Node.h"

namespace engine {
class Director;
}

namespace varn {

class World : public engine::Node {
public:
    World();
    ~World() override;

    // The start-up sequence; the first failing step stops it (false).
    bool init() override;

    // Search paths, version check, folders, Lua runtime, start-up script.
    bool initLuaEngine() const;
    // Hands the GL view to the director and sets the design resolution.
    void initDisplay() const;
    // major × 10000 + minor × 100 + tiny of the application's version file.
    int getAppVersion() const;
    void createCacheDir() const;
    bool initStaticData() const { return true; }
    void shutdownStaticData() const {}

    // The Lua globals "onGameStart", "onGamePause", "onGameResume".
    void startScriptSystem();
    void pause();
    void resume();

    // Restarts the Lua runtime on the next scheduler tick (so that the
    // script call asking for it returns first).
    void reloadScriptSystem();
    // The scheduled restart itself.
    void resetScriptSystem(float dt);

    // Stops the script runtime and the animation singletons.
    void shutdown();
    // Asks the main-loop controller to end.
    void endToLua();
    engine::Director* getDirector() const;

    static void setPatchPath(std::string path) { mPatchPath = std::move(path); }
    static const std::string& getPatchPath() { return mPatchPath; }

    // The design resolution: 1136 wide, height from the screen's aspect.
    static constexpr float kDesignWidth = 1136;
    static constexpr float kDesignHeight = 640;

    static World* mInstance;
    static std::string mPatchPath;
};

// The cached version configuration is read again while empty; tests and
// the updater's version switch clear it.
void clearAppVersionCache();

}  // namespace varn
