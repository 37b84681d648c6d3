#pragma once
// "pack": binary packing for scripts in the lpack style. Opening it adds
// string.pack(format, ...) and string.unpack(data, format [, init]).
struct lua_State;

extern "C" int luaopen_pack(lua_State* L);
