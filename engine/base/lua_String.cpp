#include "engine/base/lua_Boxed.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// String: a boxed string.
void bindString(lua_State* L) { bindBoxed<std::string>(L, "String"); }

}  // namespace engine::script
