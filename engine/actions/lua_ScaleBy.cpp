#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// ScaleBy: scales its target by a factor (one for both axes, or x and y).
void bindScaleBy(lua_State* L) {
    Module(L).klass<ScaleBy>("ScaleBy").base<ScaleTo>()
        .fn("create", [](float duration, float scale) { return ScaleBy::create(duration, scale); })
        .fn("create", [](float duration, float sx, float sy) { return ScaleBy::create(duration, sx, sy); });
}

}  // namespace engine::script
