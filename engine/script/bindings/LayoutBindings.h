#pragma once
// The layout reader's script bindings (reader, node loader library,
// animation manager, values, proxy). Not part of the core bindings: the
// host opens them on each new state (LuaSystem, after the game's module).
#include <lua.hpp>

namespace engine {

int openLayoutBindings(lua_State* L);

}  // namespace engine
