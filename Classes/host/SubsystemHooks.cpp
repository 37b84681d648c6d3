// Where the subsystems that World calls plug into its start-up: each one
// sets its hooks here, so that hostServices() starts out wired to every
// subsystem (and resetHostServices() returns to exactly that).
//
// The GL view itself (s.glView) is the platform host's choice: it sets the
// hook before the renderer-init entry runs (the current surface otherwise,
// HostServices.cpp).
#include <chrono>

#include "ani/CCAniNode.h"
#include "ani/xaniManager.h"
#include "api/CCPushClient.h"
#include "engine/base/MainThread.h"
#include "engine/network/HttpClient.h"
#include "engine/network/WebSocket.h"
#include "audio/AudioLifecycle.h"
#include "engine/debug/StatsOverlay.h"
#include "engine/director/Director.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "api/gameAPI/GameAPI.h"
#include "engine/director/GLView.h"
#include "host/HostServices.h"
#include "shared/Singleton.h"
#include "pack/AFile.h"
#include "pack/CAPackageManager.h"
#include "update/CustomAssetsManager.h"
#include "update/UpdateLayer.h"
#include "pack/PackageFileHook.h"
#include "platform/VeZOVAZOvazudu.h"

namespace varn {

namespace {
// The HTTP worker is joined, the push thread told to end (a running
// transfer stops at its next progress call) and waited for within a bound,
// the WebSocket thread joined; then the requests they hand back are
// released on this thread. Nothing is called: the scripts are gone.
void stopNetworkWorkers() {
    engine::HttpClient::destroyInstance();
    CCPushClient::destroyInstance();
    engine::WebSocket::shutdownService();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (CCPushClient::runningThreadCount() > 0 && std::chrono::steady_clock::now() < deadline)
        engine::waitForMainThreadTasks(20);
    engine::drainMainThreadTasks();
}
}  // namespace

void installSubsystemHooks(HostServices& s) {
    // animation: the string pool, then the data manager with the given reader
    s.initAniStrings = [] {
        Singleton<an::xaniStrs>::Instance();
        return an::xaniStrs::Init();
    };
    s.initAniManager = [](int parserType) { return Singleton<an::xaniManager>::Instance()->Init(parserType); };
    s.shutdownAni = [] {
        Singleton<an::xaniManager>::Destroy();
        Singleton<an::xaniStrs>::Destroy();
    };

    // packages: the start-up script is a protected file (default key)
    s.loadStartupScript = [](const std::string& fullPath, size_t* size) {
        unsigned int n = 0;
        unsigned char* buffer = AFile::LoadToBuffer(fullPath.c_str(), n, "");
        *size = buffer ? n : 0;
        return buffer;
    };
    s.touchPackageManager = [] {
        CAPackageManager::sharedAPackageManager();
        CAPackageManager::Release();
    };
    // packages: the engine's whole-file reads come out of "data.pkg" first,
    // and protected ".luac" chunks open when the setting asks for it
    pack::installPackageHooks();

    // update: the version file, the reset after an upgrade, the recovery of
    // an interrupted installation
    s.readVersionConfig = [] { return AppVersionConfig(CustomAssetsManager::getDefaultVersionConfig(false)); };
    s.resetUpdateState = [] {
        if (UpdateLayer* layer = UpdateLayer::create("", "")) {
            layer->retain();
            layer->reset();
            layer->release();
        }
    };
    s.recoverUpdateInstall = UpdateLayer::recoverInterruptedInstall;

    // animation: effects follow the platform services' quality level
    an::CCAniNode::setEffectQualityLevelSource(
        [] { return VeZOVAZOvazudu::getInstance()->getGameEffectQualityLv(); });

    // script HTTP service; the network workers end before the process does
    s.initGameAPI = [] { return GameAPI::Get()->init(); };
    s.stopNetwork = stopNetworkWorkers;

    // renderer
    s.restoreGLContext = engine::reloadGLResourcesAfterContextLoss;

    // audio: the update after each drawn frame, the timelines' sound keys,
    // the shutdown at teardown; the statistics overlay over each frame while
    // the statistics are on
    s.installFrameHooks = [](engine::Director* director) {
        installAudioFrameHook(director);
        installLayoutSoundPlayer();
        director->addTeardownHook(shutdownAudio);
        engine::installStatsOverlay(director);
    };
    s.setAudioPaused = [](bool paused) { paused ? pauseAudio() : resumeAudio(); };
}

}  // namespace varn
