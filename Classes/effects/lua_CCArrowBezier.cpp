#include "effects/CCArrowBezier.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// CCArrowBezier: a move along a quadratic curve (relative to the start) that can turn the
/// node to face its direction of motion.
void bindArrowBezier(engine::script::Module& m) {
    m.klass<CCArrowBezier>("CCArrowBezier").base<engine::BezierBy>()
        .fn("create", [](float duration, const engine::BezierConfig& config, std::optional<bool> faceMotion) {
            // Leaving out faceMotion counts as true, so create(1.5, config) and create(1.5,
            // config, true) give the same action; false has to be passed explicitly.
            return CCArrowBezier::create(duration, config, faceMotion.value_or(true));
        });
}

}  // namespace varn
