// Script surface of the colour and opacity actions.
#include "engine/actions/ColorActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

void bindColorActions(lua_State* L) {
    Module m(L);
    m.klass<TintTo>("TintTo").base<IntervalAction>()
        .fn("create", [](float duration, const Color3B& color) { return TintTo::create(duration, color); })
        .fn("create", [](float duration, const Color4B& from, const Color4F& to) { return TintTo::create(duration, from, to); });
    m.klass<FadeTo>("FadeTo").base<IntervalAction>().fn("create", &FadeTo::create);
    m.klass<FadeIn>("FadeIn").base<FadeTo>().fn("create", &FadeIn::create);
    m.klass<FadeOut>("FadeOut").base<FadeTo>().fn("create", &FadeOut::create);
    m.klass<ColorTransformTo>("ColorTransformTo").base<IntervalAction>().fn("create", &ColorTransformTo::create);
}

}  // namespace engine::script
