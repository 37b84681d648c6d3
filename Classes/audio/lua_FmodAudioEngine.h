#pragma once
// The audio engine's script class "FmodAudioEngine". The host registers it
// right after the engine's own script classes on every new Lua state.
#include <lua.hpp>

void bindFmodAudioEngine(lua_State* L);
