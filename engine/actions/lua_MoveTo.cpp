#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// MoveTo: moves its target to a position over its duration.
///   create: (seconds, position).
void bindMoveTo(lua_State* L) {
    Module(L).klass<MoveTo>("MoveTo").base<MoveBy>().fn("create", &MoveTo::create);
}

}  // namespace engine::script
