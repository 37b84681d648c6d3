#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// RotateBy: rotates its target by an angle in degrees (one, or skew x and y).
void bindRotateBy(lua_State* L) {
    Module(L).klass<RotateBy>("RotateBy").base<IntervalAction>()
        .fn("create", [](float duration, float degrees) { return RotateBy::create(duration, degrees); })
        .fn("create", [](float duration, float dx, float dy) { return RotateBy::create(duration, dx, dy); });
}

}  // namespace engine::script
