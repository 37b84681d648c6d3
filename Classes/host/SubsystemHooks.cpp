// Where the subsystems that World calls plug into its start-up: each one
// sets its hooks here, so that hostServices() starts out wired to every
// subsystem the build has (and resetHostServices() returns to exactly that).
// What is not set keeps the stand-in default of HostServices.cpp.
//
// The lines each subsystem adds when it arrives:
//   animation:  s.initAniStrings = [] { Singleton<an::xaniStrs>::Instance(); return an::xaniStrs::Init(); };
//               s.initAniManager = [](int type) { return Singleton<an::xaniManager>::Instance()->Init(type); };
//               s.shutdownAni = [] { Singleton<an::xaniManager>::Destroy(); Singleton<an::xaniStrs>::Destroy(); };
//   packages:   s.loadStartupScript = [](const std::string& path, size_t* size) {
//                   unsigned int n = 0;
//                   unsigned char* buffer = AFile::LoadToBuffer(path.c_str(), n, "");
//                   *size = n;
//                   return buffer;
//               };
//               s.touchPackageManager = [] { CAPackageManager::sharedAPackageManager(); CAPackageManager::Release(); };
//   update:     s.readVersionConfig = [] { copy CustomAssetsManager::getDefaultVersionConfig(false) field by field };
//               s.resetUpdateState = [] { UpdateLayer* l = UpdateLayer::create("", ""); l->retain(); l->reset(); l->release(); };
// The GL view itself (s.glView) is the platform host's choice: it sets the
// hook before the renderer-init entry runs (a headless view otherwise).
#include "api/gameAPI/GameAPI.h"
#include "engine/renderer/gl/GLView.h"
#include "host/HostServices.h"
#include "pack/AFile.h"
#include "pack/CAPackageManager.h"
#include "pack/PackageFileHook.h"

namespace varn {

void installSubsystemHooks(HostServices& s) {
    // renderer
    s.restoreGLContext = engine::reloadGLResourcesAfterContextLoss;
    // script HTTP service
    s.initGameAPI = [] { return GameAPI::Get()->init(); };
    // packages: the start-up script is a protected file under the default
    // key; the engine's whole-file reads come out of "data.pkg" first, and
    // protected ".luac" chunks open when the setting asks for it.
    s.loadStartupScript = [](const std::string& path, size_t* size) {
        unsigned int n = 0;
        unsigned char* buffer = AFile::LoadToBuffer(path.c_str(), n, "");
        *size = n;
        return buffer;
    };
    s.touchPackageManager = [] {
        CAPackageManager::sharedAPackageManager();
        CAPackageManager::Release();
    };
    pack::installPackageHooks();
}

}  // namespace varn
