/*
 * Connects two engine callbacks to the package code: whole-file reads go to the package manager
 * under its lock, and script chunks go to decryptProtectedChunk if the setting allows it. The
 * setting is read when the loader is installed, not per chunk, so a later change takes effect only
 * after another install call.
 */
#include "pack/PackageFileHook.h"

#include <climits>
#include <memory>
#include <string>

#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaStack.h"
#include "pack/AFile.h"
#include "pack/CAPackageManager.h"

namespace pack {

void installPackageFileHook() {
    engine::FileUtils::instance().setFileReadHook(
        [](const std::string& name, const char* /*mode*/, size_t* size) -> unsigned char* {
            // The lock covers both fetching the manager and the read from it.
            std::lock_guard<std::recursive_mutex> guard(CAPackageManager::lock());
            unsigned long got = 0;
            unsigned char* data = CAPackageManager::sharedAPackageManager()->_GetFileData(name.c_str(), got);
            if (data && size) *size = got;
            return data;
        });
}

void removePackageFileHook() { engine::FileUtils::instance().setFileReadHook(nullptr); }

bool protectedScriptsEnabled() { return engine::Settings::instance().getBool("protected_scripts", false); }

unsigned char* decryptProtectedChunk(const unsigned char* chunk, size_t length, size_t* size) {
    if (size) *size = 0;
    // des_decrypt is given an unsigned int length, so a longer chunk is refused rather than cut.
    if (!chunk || length > UINT_MAX) return nullptr;
    unsigned int got = 0;
    unsigned char* plain = des_decrypt(const_cast<unsigned char*>(chunk), unsigned(length), &got);
    if (plain && size) *size = got;
    return plain;
}

void installProtectedScriptLoader() {
    if (!protectedScriptsEnabled()) {
        engine::LuaStack::setChunkDecryptor(nullptr);
        return;
    }
    engine::LuaStack::setChunkDecryptor(
        [](const std::string& /*path*/, const unsigned char* data, size_t size, std::string* chunk) {
            size_t plainSize = 0;
            std::unique_ptr<unsigned char[]> plain(decryptProtectedChunk(data, size, &plainSize));
            if (!plain) return false;
            // The explicit length keeps zero bytes inside the chunk and leaves out the padding
            // after it.
            if (chunk) chunk->assign(reinterpret_cast<const char*>(plain.get()), plainSize);
            return true;
        });
}

void installPackageHooks() {
    installPackageFileHook();
    installProtectedScriptLoader();
}

}  // namespace pack
