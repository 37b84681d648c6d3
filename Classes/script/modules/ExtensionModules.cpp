#include "script/modules/ExtensionModules.h"

#include <lua.hpp>

#include "script/modules/EmbeddedLuaChunks.h"
#include "script/modules/lua_pack.h"
#include "script/modules/lua_sqlite3.h"

// The openers of the system's Lua 5.1 module libraries and LuaJIT's own.
extern "C" {
int luaopen_cjson_safe(lua_State* L);
int luaopen_zlib(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
int luaopen_lfs(lua_State* L);
int luaopen_md5_core(lua_State* L);
int luaopen_des56(lua_State* L);
}

namespace varn {
namespace {

// md5.core plus the hexadecimal digest that the package's md5.lua adds,
// so that require "md5" gives the whole module without any Lua file.
int md5SumHexa(lua_State* L) {
    luaL_checkstring(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "sum");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    size_t len;
    const unsigned char* digest = reinterpret_cast<const unsigned char*>(lua_tolstring(L, -1, &len));
    static const char kHex[] = "0123456789abcdef";
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < len; ++i) {
        luaL_addchar(&b, kHex[digest[i] >> 4]);
        luaL_addchar(&b, kHex[digest[i] & 15]);
    }
    luaL_pushresult(&b);
    return 1;
}

int openMd5(lua_State* L) {
    luaopen_md5_core(L);
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, md5SumHexa, 1);
    lua_setfield(L, -2, "sumhexa");
    return 1;
}

const luaL_Reg kNativeModules[] = {
    {"cjson", luaopen_cjson_safe},
    {"zlib", luaopen_zlib},
    {"pack", luaopen_pack},
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"lfs", luaopen_lfs},
    {"lsqlite3", luaopen_lsqlite3},
    {"bit", luaopen_bit},
    {"md5", openMd5},
    {"des56", luaopen_des56},
    {nullptr, nullptr},
};

}  // namespace

void registerExtensionModules(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg* m = kNativeModules; m->name; ++m) {
        lua_pushcfunction(L, m->func);
        lua_setfield(L, -2, m->name);
    }
    for (size_t i = 0; i < kEmbeddedLuaChunkCount; ++i) {
        const EmbeddedLuaChunk& chunk = kEmbeddedLuaChunks[i];
        // "=" keeps the chunk name as given in error messages.
        lua_pushfstring(L, "=%s", chunk.moduleName);
        int rc = luaL_loadbuffer(L, reinterpret_cast<const char*>(chunk.source), chunk.size, lua_tostring(L, -1));
        lua_remove(L, -2);
        if (rc != 0) {
            lua_pop(L, 1);  // a broken build input; require then reports the module missing
            continue;
        }
        lua_setfield(L, -2, chunk.moduleName);
    }
    lua_settop(L, top);
}

}  // namespace varn
