// Script surface of Scene.
#include "engine/scene/Scene.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

void bindScene(lua_State* L) { Module(L).klass<Scene>("Scene").base<Node>().fn("create", &Scene::create); }

}  // namespace engine::script
