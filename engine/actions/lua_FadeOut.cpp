#include "engine/actions/ColorActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// FadeOut: fades its target out to transparent.
void bindFadeOut(lua_State* L) {
    Module(L).klass<FadeOut>("FadeOut").base<FadeTo>().fn("create", &FadeOut::create);
}

}  // namespace engine::script
