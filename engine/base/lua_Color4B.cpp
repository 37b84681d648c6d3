#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Color4B: a colour of four bytes r, g, b, a.
///   new: (r, g, b, a), each 0..255.
void bindColor4B(lua_State* L) {
    Module(L).value<Color4B>("Color4B")
        .field("r", &Color4B::r)
        .field("g", &Color4B::g)
        .field("b", &Color4B::b)
        .field("a", &Color4B::a)
        .fn("new", [](unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
            return Color4B(r, g, b, a);
        });
}

}  // namespace engine::script
