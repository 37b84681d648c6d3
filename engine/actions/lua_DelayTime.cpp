#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// DelayTime: waits for its duration.
///   create: (seconds).
void bindDelayTime(lua_State* L) {
    Module(L).klass<DelayTime>("DelayTime").base<IntervalAction>().fn("create", &DelayTime::create);
}

}  // namespace engine::script
