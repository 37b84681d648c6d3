#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// BezierBy: moves its target along a bezier curve relative to its start.
///   create: (seconds, BezierConfig).
void bindBezierBy(lua_State* L) {
    Module(L).klass<BezierBy>("BezierBy").base<IntervalAction>()
        .fn("create", &BezierBy::create)
        .fn("getConfig", &BezierBy::getConfig);
}

}  // namespace engine::script
