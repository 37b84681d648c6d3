#include "engine/actions/ColorActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// TintTo: tints its target to a colour over its duration (or between two colours).
void bindTintTo(lua_State* L) {
    Module(L).klass<TintTo>("TintTo").base<IntervalAction>()
        .fn("create", [](float duration, const Color3B& color) { return TintTo::create(duration, color); })
        .fn("create", [](float duration, const Color4B& from, const Color4F& to) { return TintTo::create(duration, from, to); });
}

}  // namespace engine::script
