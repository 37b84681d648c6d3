#include "engine/actions/Action.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// IntervalAction: an action that runs over its duration.
///   getElapsed: seconds since it started.
void bindIntervalAction(lua_State* L) {
    Module(L).klass<IntervalAction>("IntervalAction").base<FiniteTimeAction>().fn("getElapsed", &IntervalAction::getElapsed);
}

}  // namespace engine::script
