#include "engine/actions/Action.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// FiniteTimeAction: an action with a duration in seconds.
void bindFiniteTimeAction(lua_State* L) {
    Module(L).klass<FiniteTimeAction>("FiniteTimeAction").base<Action>()
        .fn("getDuration", &FiniteTimeAction::getDuration)
        .fn("setDuration", &FiniteTimeAction::setDuration);
}

}  // namespace engine::script
