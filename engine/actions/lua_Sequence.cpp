#include "engine/actions/lua_ActionList.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Sequence: runs its actions one after the other.
///   create: (list) or (action, ...) with up to ten actions; nil entries are skipped.
void bindSequence(lua_State* L) {
    Module m(L);
    bindActionList<Sequence>(m, "Sequence");
}

}  // namespace engine::script
