#include "engine/actions/CompositeActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// RepeatForever: runs an action again and again until stopped.
///   create: nil for a nil action.
void bindRepeatForever(lua_State* L) {
    Module(L).klass<RepeatForever>("RepeatForever").base<Action>()
        .method("getInnerAction", [](RepeatForever* self) { return self->getInnerAction(); })
        .fn("create", [](IntervalAction* action) { return action ? RepeatForever::create(action) : nullptr; });
}

}  // namespace engine::script
