// string.unpack over arbitrary bytes and formats, and string.pack with
// arbitrary formats: every input must end in a result or a Lua error,
// never in a read outside the data. Input: one byte giving the format's
// length, the format, then the data.
#include <cstddef>
#include <cstdint>

#include <lua.hpp>

#include "script/modules/lua_pack.h"

namespace {

lua_State* state() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        lua_pushcfunction(s, luaopen_pack);
        lua_call(s, 0, 0);
        return s;
    }();
    return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    lua_State* L = state();
    const size_t formatLength = data[0] < size - 1 ? data[0] : size - 1;
    const char* format = reinterpret_cast<const char*>(data + 1);
    const char* bytes = format + formatLength;
    const size_t byteCount = size - 1 - formatLength;

    lua_getglobal(L, "string");
    lua_getfield(L, -1, "unpack");
    lua_pushlstring(L, bytes, byteCount);
    lua_pushlstring(L, format, formatLength);
    lua_pushinteger(L, 1 + static_cast<lua_Integer>(byteCount % 3));
    lua_pcall(L, 3, LUA_MULTRET, 0);
    lua_settop(L, 0);

    lua_getglobal(L, "string");
    lua_getfield(L, -1, "pack");
    lua_pushlstring(L, format, formatLength);
    lua_pushnumber(L, -1.5);
    lua_pushlstring(L, bytes, byteCount);
    lua_pushinteger(L, 70000);
    lua_pushstring(L, "text");
    lua_pcall(L, 5, 1, 0);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
