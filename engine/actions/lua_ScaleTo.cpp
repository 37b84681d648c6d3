#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// ScaleTo: scales its target to a factor (one for both axes, or x and y).
void bindScaleTo(lua_State* L) {
    Module(L).klass<ScaleTo>("ScaleTo").base<IntervalAction>()
        .fn("create", [](float duration, float scale) { return ScaleTo::create(duration, scale); })
        .fn("create", [](float duration, float sx, float sy) { return ScaleTo::create(duration, sx, sy); });
}

}  // namespace engine::script
