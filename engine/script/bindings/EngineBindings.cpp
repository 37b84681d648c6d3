/*
 * Opens the core script classes on one Lua state by running each binder in turn, with Ref, the
 * base other classes name, first.
 */
#include "engine/script/bindings/EngineBindings.h"

namespace engine {

void registerEngineBindings(lua_State* L) {
    script::bindRef(L);
    script::bindPoint(L);
    script::bindSize(L);
    script::bindRect(L);
    script::bindColors(L);
    script::bindBoxedValues(L);
    script::bindArray(L);
    script::bindDictionary(L);
    script::bindFileUtils(L);
    script::bindUserDefaults(L);
    script::bindNotificationCenter(L);
}

}  // namespace engine
