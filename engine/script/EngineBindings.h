#pragma once
// The engine's core script bindings: the engine classes that scripts use to
// build and run a scene, one registration table per class in its own
// lua_<class>.cpp.
#include <lua.hpp>

namespace engine {

// The layout reader's script bindings (reader, node loader library,
// animation manager, values, proxy). Not part of the core bindings: the
// host opens them on each new state (LuaSystem, after the game's module).
int openLayoutBindings(lua_State* L);

// Registers all of them on the state, bases before derived classes.
void registerEngineBindings(lua_State* L);

namespace script {
void bindRef(lua_State* L);
void bindPoint(lua_State* L);
void bindSize(lua_State* L);
void bindRect(lua_State* L);
void bindColors(lua_State* L);
void bindBoxedValues(lua_State* L);
void bindArray(lua_State* L);
void bindDictionary(lua_State* L);
void bindFileUtils(lua_State* L);
void bindUserDefaults(lua_State* L);
void bindNotificationCenter(lua_State* L);
void bindAffineTransform(lua_State* L);
void bindNode(lua_State* L);
void bindScene(lua_State* L);
void bindLayer(lua_State* L);
void bindScheduler(lua_State* L);
void bindActionManager(lua_State* L);
void bindActionBases(lua_State* L);
void bindIntervalActions(lua_State* L);
void bindInstantActions(lua_State* L);
void bindCompositeActions(lua_State* L);
void bindColorActions(lua_State* L);
void bindSpeed(lua_State* L);
void bindDirector(lua_State* L);
void bindTexture(lua_State* L);
void bindSpriteFrame(lua_State* L);
void bindSprite(lua_State* L);
void bindSpriteBatchNode(lua_State* L);
void bindAnimation(lua_State* L);
void bindRenderTexture(lua_State* L);
void bindGLProgram(lua_State* L);
void bindScrollView(lua_State* L);
void bindLabels(lua_State* L);
void bindDrawNodes(lua_State* L);
void bindControls(lua_State* L);
void bindProfiler(lua_State* L);

// The WebSocket client's script class; the Lua runtime opens it after the
// game's binding module (LuaSystem::init). A lua_CFunction.
int openWebSocketBindings(lua_State* L);
}  // namespace script

}  // namespace engine
