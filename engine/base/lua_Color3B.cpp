// Script surface of the colour values (three and four bytes, four floats).
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

void bindColors(lua_State* L) {
    Module m(L);
    m.value<Color3B>("Color3B")
        .field("r", &Color3B::r)
        .field("g", &Color3B::g)
        .field("b", &Color3B::b)
        .fn("new", [](unsigned char r, unsigned char g, unsigned char b) { return Color3B(r, g, b); });
    m.value<Color4B>("Color4B")
        .field("r", &Color4B::r)
        .field("g", &Color4B::g)
        .field("b", &Color4B::b)
        .field("a", &Color4B::a)
        .fn("new", [](unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
            return Color4B(r, g, b, a);
        });
    m.value<Color4F>("Color4F")
        .field("r", &Color4F::r)
        .field("g", &Color4F::g)
        .field("b", &Color4F::b)
        .field("a", &Color4F::a)
        .fn("new", [](float r, float g, float b, float a) { return Color4F(r, g, b, a); });
}

}  // namespace engine::script
