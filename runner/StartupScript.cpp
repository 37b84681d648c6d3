/*
 * Checks the start-up script in three steps that feed each other: the path found goes to the
 * opening step, and the text it yields goes to the compiler. An empty string means failure from
 * the first step but success from the other two. The key comes from the shared settings, so these
 * must be loaded before the script is opened.
 */
#include "StartupScript.h"

#include <sys/stat.h>

#include <cstring>
#include <lua.hpp>
#include <memory>

#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"
#include "pack/AFile.h"
#include "pack/PackKeys.h"

namespace varn_runner {

namespace {

// A folder named "su" does not count, so the search goes on past it.
bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string findStartupScript(const std::string& game, const std::string& writable) {
    // The order is the precedence: a patched script in the writable folder hides the game's own.
    // The writable path must end in "/", since none is added here, while the game path gets one.
    const std::string candidates[] = {
        writable + "Patch/su",           writable + "Patch/scripts/su", writable + "Cache/su",
        game + "/Resources/su",          game + "/Resources/res/img/card/su",
        game + "/scripts/su",            game + "/assets/su",
        game + "/assets/scripts/su",
    };
    for (const std::string& c : candidates)
        if (isFile(c)) return c;
    return std::string();
}

std::string whyStartupScriptFails(const std::string& path, bool settingsFound, std::string* code) {
    size_t size = 0;
    std::unique_ptr<unsigned char[]> data(engine::FileUtils::instance().getFileDataFromDisk(path, "rb", &size));
    if (!data) return "cannot read the start-up script " + path;
    // The size is tested first, so that memcmp never reads past the end of a file shorter than the
    // 4-byte mark.
    if (size < 4 || std::memcmp(data.get(), "AFLE", 4) != 0)
        return "the start-up script " + path +
               " is not a protected file (protect it with: varn-pack protect su.lua -o su)";
    engine::Settings& settings = engine::Settings::instance();
    if (!settings.has(pack::kAFileKeySetting) || settings.getString(pack::kAFileKeySetting).empty())
        return std::string("no key to open the start-up script: the setting \"") + pack::kAFileKeySetting +
               "\" is not set" +
               (settingsFound ? "" : " (no varn.conf in the game folder, and VARN_SETTINGS is not set)");
    unsigned char key[8];
    if (!pack::keyFromSettings(pack::kAFileKeySetting, key))
        return std::string("the setting \"") + pack::kAFileKeySetting + "\" is not 8 hexadecimal bytes";
    unsigned opened = 0;
    // The key is passed with its length because it is raw bytes: a zero byte in it would otherwise
    // cut the string short.
    std::unique_ptr<unsigned char[]> text(
        AFile::DecryptBuffer(data.get(), static_cast<unsigned>(size), opened,
                             std::string(reinterpret_cast<const char*>(key), sizeof key)));
    if (!text)
        return "the start-up script " + path + " does not open with the key \"" + pack::kAFileKeySetting +
               "\" (a wrong key, or a damaged file)";
    // Copied by length, so zero bytes in the text survive. On every failure above, the caller's
    // string is left untouched.
    code->assign(reinterpret_cast<const char*>(text.get()), opened);
    return std::string();
}

std::string compileError(const std::string& path, const std::string& code) {
    lua_State* L = luaL_newstate();
    if (!L) return std::string();
    // The "@" tells Lua that the chunk name is a file name, which makes its messages start with
    // the path and line.
    const std::string name = "@" + path;
    std::string message;
    if (luaL_loadbuffer(L, code.data(), code.size(), name.c_str()) != 0) {
        // The message belongs to the Lua state, so it is copied before lua_close frees it.
        const char* text = lua_tostring(L, -1);
        message = text ? text : "unknown error";
    }
    lua_close(L);
    return message;
}

}  // namespace varn_runner
