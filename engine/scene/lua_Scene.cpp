#include "engine/scene/Scene.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Scene: the root of a node tree that the director runs.
void bindScene(lua_State* L) { Module(L).klass<Scene>("Scene").base<Node>().fn("create", &Scene::create); }

}  // namespace engine::script
