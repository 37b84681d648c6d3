#pragma once
// The WebSocket client's script class; the Lua runtime opens it after the
// game's binding module (LuaSystem::init).
#include <lua.hpp>

namespace engine::script {

// A lua_CFunction: registers the class "WebSocket" on L.
int openWebSocketBindings(lua_State* L);

}  // namespace engine::script
