#include "engine/base/lua_Boxed.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Float: a boxed single-precision number.
void bindFloat(lua_State* L) { bindBoxed<float>(L, "Float"); }

}  // namespace engine::script
