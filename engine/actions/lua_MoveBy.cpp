#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// MoveBy: moves its target by an offset over its duration.
///   create: (seconds, offset).
void bindMoveBy(lua_State* L) {
    Module(L).klass<MoveBy>("MoveBy").base<IntervalAction>().fn("create", &MoveBy::create);
}

}  // namespace engine::script
