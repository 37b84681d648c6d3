#include "engine/actions/Action.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// InstantAction: an action done in one step.
void bindInstantAction(lua_State* L) {
    Module(L).klass<InstantAction>("InstantAction").base<FiniteTimeAction>();
}

}  // namespace engine::script
