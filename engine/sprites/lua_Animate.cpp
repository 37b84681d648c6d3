#include "engine/sprites/Animate.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Animate: an action that shows an animation's frames on its sprite.
void bindAnimate(lua_State* L) {
    Module(L).klass<Animate>("Animate").base<IntervalAction>()
        .fn("create", &Animate::create)
        .fn("getAnimation", &Animate::getAnimation);
}

}  // namespace engine::script
