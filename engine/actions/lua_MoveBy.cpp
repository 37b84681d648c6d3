// Script surface of the timed actions (delay, move, scale, rotate, bezier).
#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

void bindIntervalActions(lua_State* L) {
    Module m(L);
    m.value<BezierConfig>("BezierConfig")
        .field("endPosition", &BezierConfig::endPosition)
        .field("controlPoint1", &BezierConfig::controlPoint1)
        .field("controlPoint2", &BezierConfig::controlPoint2)
        .fn("new", [](std::optional<Vec2> end, std::optional<Vec2> c1, std::optional<Vec2> c2) {
            return BezierConfig{end.value_or(Vec2()), c1.value_or(Vec2()), c2.value_or(Vec2())};
        });
    m.klass<DelayTime>("DelayTime").base<IntervalAction>().fn("create", &DelayTime::create);
    m.klass<MoveBy>("MoveBy").base<IntervalAction>().fn("create", &MoveBy::create);
    m.klass<MoveTo>("MoveTo").base<MoveBy>().fn("create", &MoveTo::create);
    m.klass<ScaleTo>("ScaleTo").base<IntervalAction>()
        .fn("create", [](float duration, float scale) { return ScaleTo::create(duration, scale); })
        .fn("create", [](float duration, float sx, float sy) { return ScaleTo::create(duration, sx, sy); });
    m.klass<ScaleBy>("ScaleBy").base<ScaleTo>()
        .fn("create", [](float duration, float scale) { return ScaleBy::create(duration, scale); })
        .fn("create", [](float duration, float sx, float sy) { return ScaleBy::create(duration, sx, sy); });
    m.klass<RotateTo>("RotateTo").base<IntervalAction>()
        .fn("create", [](float duration, float degrees) { return RotateTo::create(duration, degrees); })
        .fn("create", [](float duration, float dx, float dy) { return RotateTo::create(duration, dx, dy); });
    m.klass<RotateBy>("RotateBy").base<IntervalAction>()
        .fn("create", [](float duration, float degrees) { return RotateBy::create(duration, degrees); })
        .fn("create", [](float duration, float dx, float dy) { return RotateBy::create(duration, dx, dy); });
    m.klass<BezierBy>("BezierBy").base<IntervalAction>()
        .fn("create", &BezierBy::create)
        .fn("getConfig", &BezierBy::getConfig);
    m.klass<BezierTo>("BezierTo").base<BezierBy>().fn("create", &BezierTo::create);
}

}  // namespace engine::script
