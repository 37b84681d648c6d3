#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Color4F: a colour of four floats r, g, b, a, each 0..1.
void bindColor4F(lua_State* L) {
    Module(L).value<Color4F>("Color4F")
        .field("r", &Color4F::r)
        .field("g", &Color4F::g)
        .field("b", &Color4F::b)
        .field("a", &Color4F::a)
        .fn("new", [](float r, float g, float b, float a) { return Color4F(r, g, b, a); });
}

}  // namespace engine::script
