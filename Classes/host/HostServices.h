#pragma once
// The services that World's start-up, reload and shutdown call in other
// subsystems, gathered as hooks: World keeps its order of steps in one place
// without including every subsystem, and a test can replace any one call.
// The subsystems set them in installSubsystemHooks (SubsystemHooks.cpp);
// the GL view is the platform host's to set.
#include <cstddef>
#include <functional>
#include <string>

#include "update/VersionConfig.h"

namespace engine {
class Director;
class View;
}

namespace varn {

// The application's version configuration as World caches it: the fields
// of the local version file ("version", element "conf").
struct AppVersionConfig : VersionConfig {
    AppVersionConfig() = default;
    explicit AppVersionConfig(const VersionConfig& config) : VersionConfig(config) {}

    // The cache counts as empty while no platform is known.
    bool empty() const { return platform.empty(); }
};

struct HostServices {
    // --- animation system -------------------------------------------------
    // Singleton<xaniStrs>::Instance()->Init().
    std::function<bool()> initAniStrings;
    // Creates the animation data manager singleton when missing and calls
    // Init(parserType) (1 = binary xani reader).
    std::function<bool(int parserType)> initAniManager;
    // Deletes the data manager, then the string pool, and clears both
    // singletons.
    std::function<void()> shutdownAni;

    // --- version and update -------------------------------------------------
    // CustomAssetsManager::getDefaultVersionConfig(false): the local version
    // file, read anew.
    std::function<AppVersionConfig()> readVersionConfig;
    // CAPackageManager::sharedAPackageManager() then CAPackageManager::Release().
    std::function<void()> touchPackageManager;
    // UpdateLayer::create("", ""), hold a reference, reset(), drop it: the
    // downloaded update is discarded after an application upgrade.
    std::function<void()> resetUpdateState;
    // UpdateLayer::recoverInterruptedInstall(): finishes or discards an
    // update installation that a killed process left half done, before the
    // patch folder is searched.
    std::function<void()> recoverUpdateInstall;

    // --- start-up script ----------------------------------------------------
    // AFile::LoadToBuffer(fullPath, &size, ""): a NUL-terminated new[] buffer
    // owned by the caller, or null.
    std::function<unsigned char*(const std::string& fullPath, size_t* size)> loadStartupScript;

    // --- script HTTP service ------------------------------------------------
    // GameAPI::Get()->init().
    std::function<bool()> initGameAPI;
    // At shutdown, after the Lua state is closed: stops every network worker
    // (HTTP, push channel, WebSocket) and releases what they leave, so that
    // no worker outlives the objects it reports to.
    std::function<void()> stopNetwork;

    // --- frame loop -------------------------------------------------------------
    // Called once, on the first surface, before the launch: hangs per-frame
    // work on the director's post-draw hooks and teardown work on its
    // teardown hooks (the audio update and shutdown).
    std::function<void(engine::Director* director)> installFrameHooks;

    // The application goes to the background (true) or returns (false):
    // the sound stops where it is and goes on.
    std::function<void(bool paused)> setAudioPaused;

    // --- display and GL -------------------------------------------------------
    // The platform's GL view (EGL on the device and desktop). Default: one
    // headless view for the life of the process.
    std::function<engine::View*()> glView;
    // After the GL context was re-created, in this order: invalidate the
    // cached GL state, reload the shader programs, re-initialise primitive
    // drawing, reload every cached texture, post "event_come_to_foreground"
    // (no object), restore the GL defaults: the renderer's
    // reloadGLResourcesAfterContextLoss.
    std::function<void()> restoreGLContext;
};

// The process-wide hooks, wired on first use.
HostServices& hostServices();
// Puts every hook back to that initial wiring (tests).
void resetHostServices();
// Sets every hook but the GL view to its subsystem.
void installSubsystemHooks(HostServices& services);

}  // namespace varn
