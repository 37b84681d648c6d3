#include "engine/actions/ColorActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// FadeIn: fades its target in to full opacity.
void bindFadeIn(lua_State* L) {
    Module(L).klass<FadeIn>("FadeIn").base<FadeTo>().fn("create", &FadeIn::create);
}

}  // namespace engine::script
