#include "engine/actions/ColorActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// FadeTo: fades its target to an opacity 0..255.
///   create: (seconds, opacity).
void bindFadeTo(lua_State* L) {
    Module(L).klass<FadeTo>("FadeTo").base<IntervalAction>().fn("create", &FadeTo::create);
}

}  // namespace engine::script
