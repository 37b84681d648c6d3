#include "engine/base/lua_Boxed.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Double: a boxed double-precision number.
void bindDouble(lua_State* L) { bindBoxed<double>(L, "Double"); }

}  // namespace engine::script
