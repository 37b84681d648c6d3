#include "engine/base/lua_Boxed.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Bool: a boxed boolean.
void bindBool(lua_State* L) { bindBoxed<bool>(L, "Bool"); }

}  // namespace engine::script
