#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// BezierConfig: the end point and two control points of a bezier action.
void bindBezierConfig(lua_State* L) {
    Module(L).value<BezierConfig>("BezierConfig")
        .field("endPosition", &BezierConfig::endPosition)
        .field("controlPoint1", &BezierConfig::controlPoint1)
        .field("controlPoint2", &BezierConfig::controlPoint2)
        .fn("new", [](std::optional<Vec2> end, std::optional<Vec2> c1, std::optional<Vec2> c2) {
            return BezierConfig{end.value_or(Vec2()), c1.value_or(Vec2()), c2.value_or(Vec2())};
        });
}

}  // namespace engine::script
