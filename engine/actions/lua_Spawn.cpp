#include "engine/actions/lua_ActionList.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Spawn: runs its actions together.
///   create: (list) or (action, ...) with up to ten actions; nil entries are skipped.
void bindSpawn(lua_State* L) {
    Module m(L);
    bindActionList<Spawn>(m, "Spawn");
}

}  // namespace engine::script
