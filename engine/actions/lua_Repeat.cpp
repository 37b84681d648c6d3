#include "engine/actions/CompositeActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Repeat: runs an action a number of times.
///   create: nil for a nil action.
void bindRepeat(lua_State* L) {
    Module(L).klass<Repeat>("Repeat").base<IntervalAction>()
        .method("getInnerAction", [](Repeat* self) { return self->getInnerAction(); })
        .fn("getTimes", &Repeat::getTimes)
        .fn("create", [](FiniteTimeAction* action, unsigned times) {
            return action ? Repeat::create(action, times) : nullptr;
        });
}

}  // namespace engine::script
