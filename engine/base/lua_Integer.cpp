#include "engine/base/lua_Boxed.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Integer: a boxed integer (in argument lists and containers).
void bindInteger(lua_State* L) { bindBoxed<int>(L, "Integer"); }

}  // namespace engine::script
