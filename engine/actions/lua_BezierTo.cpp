#include "engine/actions/IntervalActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// BezierTo: moves its target along a bezier curve to absolute points.
void bindBezierTo(lua_State* L) {
    Module(L).klass<BezierTo>("BezierTo").base<BezierBy>().fn("create", &BezierTo::create);
}

}  // namespace engine::script
