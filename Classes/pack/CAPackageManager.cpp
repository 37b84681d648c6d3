#include "pack/CAPackageManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {
CAPackageManager* gInstance = nullptr;
bool gArchiveMissing = false;  // the last Init found no data.pkg at all
bool gToldMissing = false;     // that was said once, as information
}

std::recursive_mutex& CAPackageManager::lock() {
    // Function-local, so it exists before the first instance and outlives Release. The class
    // itself needs it recursive too, as sharedAPackageManager calls Init with it held.
    static std::recursive_mutex mutex;
    return mutex;
}

CAPackageManager* CAPackageManager::sharedAPackageManager() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (!gInstance) {
        gInstance = new CAPackageManager();
        if (gInstance->Init()) {
            engine::log("CAPackageManager::Init ok!");
        } else if (gArchiveMissing) {
            // A game without a package is a sound game: no error, and one
            // line however often the manager is made.
            if (!gToldMissing) engine::log("CAPackageManager: no data.pkg; files are read from the game's folders");
            gToldMissing = true;
        } else {
            engine::log("CAPackageManager::Init error:%s", gInstance->GetLastError().c_str());
        }
    }
    return gInstance;
}

void CAPackageManager::Release() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    delete gInstance;
    gInstance = nullptr;
}

bool CAPackageManager::Init() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    std::string fullPath = engine::FileUtils::instance().fullPathForFilename("data.pkg");
    struct stat st;
    gArchiveMissing = ::stat(fullPath.c_str(), &st) != 0 && errno == ENOENT;
    pkg_.LoadPack(fullPath.c_str(), "rb");
    return pkg_.IsLoaded();
}

unsigned char* CAPackageManager::_GetFileData(const char* name, unsigned long& size) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    unsigned int got = 0;
    unsigned char* data = pkg_.LoadFileToBuffer(name, got);
    // got may hold the record's size even though decoding failed, hence the test on data.
    size = data ? got : 0;
    return data;
}

std::string CAPackageManager::GetFileData(const char* name, unsigned long& size) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    std::unique_ptr<unsigned char[]> data(_GetFileData(name, size));
    if (!data) {
        // Straight to the disk: the read hook would ask this manager again.
        size_t fromDisk = 0;
        data.reset(engine::FileUtils::instance().getFileDataFromDisk(name ? name : "", "rb", &fromDisk));
        size = data ? fromDisk : 0;
    }
    // The explicit size keeps zero bytes inside the contents.
    return data ? std::string(reinterpret_cast<const char*>(data.get()), size) : std::string();
}

bool CAPackageManager::isFileExist(const char* name) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (pkg_.FindFile(name)) return true;
    auto& files = engine::FileUtils::instance();
    if (files.isFileExist(files.fullPathForFilename(name ? name : ""))) return true;
    engine::log("filename:%s", name ? name : "");
    return false;
}

std::string CAPackageManager::GetLastError() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return pkg_.GetLastError();
}
