#include "engine/actions/InstantActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Hide: makes its target invisible.
void bindHide(lua_State* L) {
    Module(L).klass<Hide>("Hide").base<InstantAction>().fn("create", &Hide::create);
}

}  // namespace engine::script
