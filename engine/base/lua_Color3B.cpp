#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Color3B: a colour of three bytes r, g, b.
///   new: (r, g, b), each 0..255.
void bindColor3B(lua_State* L) {
    Module(L).value<Color3B>("Color3B")
        .field("r", &Color3B::r)
        .field("g", &Color3B::g)
        .field("b", &Color3B::b)
        .fn("new", [](unsigned char r, unsigned char g, unsigned char b) { return Color3B(r, g, b); });
}

}  // namespace engine::script
