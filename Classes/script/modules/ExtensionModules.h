#pragma once
// The Lua extension modules that scripts load with require: registered in
// package.preload, so each one opens only when a script first asks for it.
struct lua_State;

namespace varn {

// Registers "cjson" (the error-returning variant), "zlib", "pack",
// "socket.core", "mime.core", "lfs", "lsqlite3", "bit", "md5", "des56" and
// LuaSocket's script modules ("ltn12", "mime", "socket" and "socket.*"),
// which are built into the library. Leaves the stack as it found it.
void registerExtensionModules(lua_State* L);

}  // namespace varn
