#pragma once
// The services that World's start-up, reload and shutdown call in other
// subsystems, gathered as replaceable hooks, so that World's own order of
// steps never changes when a subsystem arrives: each one sets its hooks in
// installSubsystemHooks (SubsystemHooks.cpp). Until then the defaults below
// stand in: they do what the running system can already do.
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
    // Singleton<xaniStrs>::Instance()->Init(). Default: true (no pool yet).
    std::function<bool()> initAniStrings;
    // Creates the animation data manager singleton when missing and calls
    // Init(parserType) (1 = binary xani reader). Default: true.
    std::function<bool(int parserType)> initAniManager;
    // Deletes the data manager, then the string pool, and clears both
    // singletons. Default: nothing.
    std::function<void()> shutdownAni;

    // --- version and update -------------------------------------------------
    // CustomAssetsManager::getDefaultVersionConfig(false). Default: the plain
    // XML "version" file through the engine's search paths.
    std::function<AppVersionConfig()> readVersionConfig;
    // CAPackageManager::sharedAPackageManager() then CAPackageManager::Release().
    // Default: nothing.
    std::function<void()> touchPackageManager;
    // UpdateLayer::create("", ""), hold a reference, reset(), drop it: the
    // downloaded update is discarded after an application upgrade.
    // Default: nothing (there is no update state to discard yet).
    std::function<void()> resetUpdateState;
    // UpdateLayer::recoverInterruptedInstall(): finishes or discards an
    // update installation that a killed process left half done, before the
    // patch folder is searched. Default: nothing.
    std::function<void()> recoverUpdateInstall;

    // --- start-up script ----------------------------------------------------
    // AFile::LoadToBuffer(fullPath, &size, ""): a NUL-terminated new[] buffer
    // owned by the caller, or null. Default: the file read as it is (plain
    // text chunk) through the engine's file utilities.
    std::function<unsigned char*(const std::string& fullPath, size_t* size)> loadStartupScript;

    // --- script HTTP service ------------------------------------------------
    // GameAPI::Get()->init(). Default: true.
    std::function<bool()> initGameAPI;
    // At shutdown, after the Lua state is closed: stops every network worker
    // (HTTP, push channel, WebSocket) and releases what they leave, so that
    // no worker outlives the objects it reports to. Default: nothing.
    std::function<void()> stopNetwork;

    // --- frame loop -------------------------------------------------------------
    // Called once, on the first surface, before the launch: hangs per-frame
    // work on the director's post-draw hooks and teardown work on its
    // teardown hooks (the audio update and shutdown). Default: nothing.
    std::function<void(engine::Director* director)> installFrameHooks;

    // The application goes to the background (true) or returns (false):
    // the sound stops where it is and goes on. Default: nothing.
    std::function<void(bool paused)> setAudioPaused;

    // --- display and GL -------------------------------------------------------
    // The platform's GL view (EGL on the device and desktop). Default: one
    // headless view for the life of the process.
    std::function<engine::View*()> glView;
    // After the GL context was re-created, in this order: invalidate the
    // cached GL state, reload the shader programs, re-initialise primitive
    // drawing, reload every cached texture, post "event_come_to_foreground"
    // (no object), restore the GL defaults. Default: the renderer's
    // reloadGLResourcesAfterContextLoss (SubsystemHooks.cpp).
    std::function<void()> restoreGLContext;
};

// The process-wide hooks: on first use the defaults, then whatever the
// subsystems of the build set in installSubsystemHooks (SubsystemHooks.cpp).
HostServices& hostServices();
// Puts every hook back to that initial wiring (tests).
void resetHostServices();
// Sets the hooks of the subsystems the build has.
void installSubsystemHooks(HostServices& services);

// The default version reader: parses the plain "version" file.
AppVersionConfig readPlainVersionFile();

}  // namespace varn
