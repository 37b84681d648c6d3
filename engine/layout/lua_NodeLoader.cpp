#include "engine/layout/NodeLoader.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// NodeLoader: what makes the nodes of one class of a layout file (passed along only).
void bindNodeLoader(lua_State* L) {
    Module(L).klass<NodeLoader>("NodeLoader").base<Ref>();
}

}  // namespace engine::script
