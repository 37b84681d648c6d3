#include "engine/actions/InstantActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Show: makes its target visible.
void bindShow(lua_State* L) {
    Module(L).klass<Show>("Show").base<InstantAction>().fn("create", &Show::create);
}

}  // namespace engine::script
