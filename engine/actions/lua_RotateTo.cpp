#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// RotateTo: rotates its target to an angle in degrees (one, or skew x and y).
void bindRotateTo(lua_State* L) {
    Module(L).klass<RotateTo>("RotateTo").base<IntervalAction>()
        .fn("create", [](float duration, float degrees) { return RotateTo::create(duration, degrees); })
        .fn("create", [](float duration, float dx, float dy) { return RotateTo::create(duration, dx, dy); });
}

}  // namespace engine::script
