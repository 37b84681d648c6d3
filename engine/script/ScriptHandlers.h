#pragma once
// Script handlers: positive integers that name Lua functions held by a Lua
// state on behalf of native objects. 0 names nothing.
//
// Ids come from one process-wide counter and are never reused, so an id
// taken on a state that has since been closed names nothing on any later
// state: calling it is a no-op that returns 0, releasing it does nothing.
#include <lua.hpp>

#include "engine/base/ScriptHandler.h"

namespace engine::script {


// Registers the function at `index` and returns its new handler id, or 0
// when the value there is not a function.
int registerHandler(lua_State* L, int index);
// Pushes the function named by `handler`; pushes nothing and returns false
// when the handler is void (released, 0, or from another state).
bool pushHandler(lua_State* L, int handler);
// Forgets the function; unknown ids are ignored.
void releaseHandler(lua_State* L, int handler);
// A new handler for the same function, so that a copied owner can release
// its own; 0 when `handler` is void.
int copyHandler(lua_State* L, int handler);
// Number of live handlers on this state (for leak checks in tests).
int handlerCount(lua_State* L);

}  // namespace engine::script
