/*
 * Runs resource updates on behalf of scripts. create() makes the folders through init() and then
 * the manager, which gets this layer as its delegate; requests go down to the manager, and its
 * reports come back through the on... methods, which call into Lua. An asynchronous request parks
 * its script handler in checkHandler_ or sizeHandler_, where -1 means none, and callPending
 * empties that slot when the result arrives. The blocking check and size query take the manager's
 * job lock here; the other requests are passed on without it.
 */
#include "update/UpdateLayer.h"

#include <dirent.h>

#include "engine/platform/FileUtils.h"
#include "engine/base/HandlerOwner.h"
#include "engine/script/LuaStack.h"
#include "shared/Singleton.h"
#include "script/LuaSystem.h"
#include "update/CustomAssetsManager.h"

unsigned UpdateLayer::sConnectionTimeout = 3;
unsigned UpdateLayer::sTimeoutForRead = 10;
unsigned UpdateLayer::sDownloadTimeoutForRead = 300;

namespace {

varn::LuaSystem* lua() { return varn::Singleton<varn::LuaSystem>::Instance(); }

void makeFolder(const std::string& path) {
    // Being able to open the folder proves that it exists; the stream must be closed again or it
    // would leak.
    if (DIR* dir = opendir(path.c_str())) {
        closedir(dir);
        return;
    }
    // mkdir with mode 0777 (less the process's umask), parents included: the
    // writable path itself may not exist yet on a first start.
    engine::FileUtils::createDirectory(path);
}

}  // namespace

std::string UpdateLayer::downloadFolderPath() { return engine::FileUtils::instance().getWritablePath() + "ZipDir"; }
std::string UpdateLayer::patchFolderPath() { return engine::FileUtils::instance().getWritablePath() + "Patch"; }

void UpdateLayer::recoverInterruptedInstall() {
    // Uses the same two path functions as init(), so recovery and later updates work on the same
    // folders. Being static, it needs no layer.
    engine::AssetsManager::recoverInterruptedInstall(downloadFolderPath(), patchFolderPath());
}

UpdateLayer* UpdateLayer::create(const std::string& baseUrl, const std::string& versionListName) {
    auto* layer = new UpdateLayer();
    if (!layer->init()) {
        // autorelease() has not been called yet, so the reference held since new is given back by
        // hand.
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    // Has to follow init(), which fills in the two folder paths passed to the manager's
    // constructor.
    layer->getAssetsManager(baseUrl, versionListName);
    return layer;
}

bool UpdateLayer::init() {
    if (!engine::Layer::init()) return false;
    downloadFolder_ = downloadFolderPath();
    patchFolder_ = patchFolderPath();
    makeFolder(downloadFolder_);
    makeFolder(patchFolder_);
    return true;
}

UpdateLayer::~UpdateLayer() {
    // Goes first because the manager holds this layer as its delegate and its workers may still be
    // running.
    manager_.reset();  // joins its workers; their late reports are dropped
    releaseHandler(&checkHandler_);
    releaseHandler(&sizeHandler_);
}

engine::AssetsManager* UpdateLayer::getAssetsManager(const std::string& baseUrl, const std::string& versionListName) {
    if (!manager_) {
        manager_ = std::make_unique<CustomAssetsManager>(baseUrl, versionListName, downloadFolder_, patchFolder_);
        manager_->setDelegate(this);
        manager_->setConnectionTimeout(sConnectionTimeout);
        manager_->setTimeoutForRead(sTimeoutForRead);
        manager_->setDownloadTimeoutForRead(sDownloadTimeoutForRead);
    }
    return manager_.get();
}

// A null manager also gives null here, and the version getters then answer with an empty string.
CustomAssetsManager* UpdateLayer::custom() const { return dynamic_cast<CustomAssetsManager*>(manager_.get()); }

void UpdateLayer::releaseHandler(int* handler) {
    // The slot returns to -1 even when no script engine is active, so releasing the same slot
    // twice does nothing the second time.
    if (*handler != -1) {
        if (engine::ScriptEngine* scripts = engine::script::activeScriptEngine()) scripts->releaseHandler(*handler);
        *handler = -1;
    }
}

void UpdateLayer::startUpdate() {
    if (manager_) manager_->update();
}

bool UpdateLayer::checkNewVersion() {
    if (!manager_) return false;
    // The check reports on this thread, and the script hearing it may let
    // go of this layer: the layer (and the manager's lock) stay until the
    // lock is released.
    engine::RefPtr<UpdateLayer> keep(this);
    // Locals are destroyed in reverse order, so the lock must be declared after keep to be
    // released before it.
    auto lock = manager_->lockJobs();
    return manager_->checkUpdate();
}

void UpdateLayer::checkNewVersionAsync(int handler) {
    releaseHandler(&checkHandler_);
    // Stored before the check starts, because onCheckResult looks for the handler in this slot.
    checkHandler_ = handler;
    if (manager_) manager_->checkUpdateAsync();
}

double UpdateLayer::getPackageSize() {
    if (!manager_) return 0;
    engine::RefPtr<UpdateLayer> keep(this);
    auto lock = manager_->lockJobs();
    return manager_->getPackageSize();
}

void UpdateLayer::getPackageSizeAsync(int handler) {
    releaseHandler(&sizeHandler_);
    // A slot separate from the check's, so a size query and a check can both be pending without
    // displacing each other's handler.
    sizeHandler_ = handler;
    if (manager_) manager_->getPackageSizeAsync();
}

// The getters answer at once, also while a check runs on a worker.
int UpdateLayer::getPackageNum() { return manager_ ? manager_->getPackageNum() : 0; }

std::string UpdateLayer::getCurVersion() {
    CustomAssetsManager* m = custom();
    return m ? m->getCurVersion() : std::string();
}

std::string UpdateLayer::getNewVersion() {
    CustomAssetsManager* m = custom();
    return m ? m->getNewVersion() : std::string();
}

void UpdateLayer::deleteVersion() {
    if (manager_) manager_->deleteVersion();
}

void UpdateLayer::reset() {
    engine::FileUtils::removeDirectory(downloadFolder_);
    engine::FileUtils::removeDirectory(patchFolder_);
    deleteVersion();
    // The existing manager was given these paths when it was created and is kept across a reset,
    // so the folders have to exist again.
    makeFolder(downloadFolder_);
    makeFolder(patchFolder_);
    // Paths looked up in the deleted patch folder and the configuration read
    // from it are stale now.
    engine::FileUtils::instance().purgeCachedEntries();
    CustomAssetsManager::clearDefaultVersionConfig();
}

const char* UpdateLayer::errorText(int code) {
    switch (code) {
        case kCreateFile: return "createfile error";
        case kNetwork: return "network error";
        case kNoNewVersion: return "no new version";
        case kUncompress: return "uncompress error";
        default: return nullptr;
    }
}

void UpdateLayer::onError(int code) {
    const char* text = errorText(code);
    engine::LuaStack* stack = lua()->getStack();
    // A code without a text makes no script call at all.
    if (!text || !stack) return;
    // The lambda pushes the arguments onto the Lua stack and returns how many it pushed; the two
    // must agree.
    stack->callGlobal("onUpdateError", [text](lua_State* L) {
        lua_pushstring(L, text);
        return 1;
    });
}

void UpdateLayer::onProgress(double downloaded, double total) {
    engine::LuaStack* stack = lua()->getStack();
    if (!stack) return;
    // Whole numbers, wide enough for packages past 2 GiB.
    stack->callGlobal("onUpdateDownloading", [downloaded, total](lua_State* L) {
        // The cast to long long cuts off any fraction: 1536.7 reaches the script as 1536.
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<long long>(downloaded)));
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<long long>(total)));
        return 2;
    });
}

void UpdateLayer::onUncompressProgress(int done, int total) {
    engine::LuaStack* stack = lua()->getStack();
    if (!stack) return;
    stack->callGlobal("onUncompress", [done, total](lua_State* L) {
        lua_pushinteger(L, done);
        lua_pushinteger(L, total);
        return 2;
    });
}

void UpdateLayer::onSuccess() {
    if (lua()->isUp()) lua()->executeGlobalFunction("onUpdateSuccess");
}

void UpdateLayer::callPending(int* pending, const std::function<void(lua_State*)>& pushArgument) {
    // A result that arrives with no handler waiting is dropped.
    if (*pending == -1) return;
    // Cleared before the call: the handler may start the next request.
    int handler = *pending;
    *pending = -1;
    engine::LuaStack* stack = lua()->getStack();
    if (stack) {
        stack->callHandler(handler, [&pushArgument](lua_State* L) {
            pushArgument(L);
            return 1;
        });
    }
    // Releases the local copy, so a new handler the script put in the slot during the call stays
    // untouched. This also runs when there was no stack to call.
    releaseHandler(&handler);
}

void UpdateLayer::onCheckResult(bool hasNewVersion) {
    callPending(&checkHandler_, [hasNewVersion](lua_State* L) { lua_pushboolean(L, hasNewVersion); });
}

void UpdateLayer::onPackageSize(double bytes) {
    // The size is passed on as it comes, without the cut to whole numbers made in onProgress.
    callPending(&sizeHandler_, [bytes](lua_State* L) { lua_pushnumber(L, bytes); });
}
