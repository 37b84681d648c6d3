#include "engine/actions/ColorActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// ColorTransformTo: moves its target's colour transform to new values over its duration.
void bindColorTransformTo(lua_State* L) {
    Module(L).klass<ColorTransformTo>("ColorTransformTo").base<IntervalAction>().fn("create", &ColorTransformTo::create);
}

}  // namespace engine::script
