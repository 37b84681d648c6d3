/*
 * Registers Vec2 with Lua under the name Point, as a value type; small lambdas turn its C++
 * operators into named methods.
 */
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Point: a point or vector x, y (Vec2).
void bindPoint(lua_State* L) {
    // Coordinates left out of "new" become 0, so x = 5 alone gives (5, 0). "mul" scales by one
    // number, while "add" and "sub" take another point.
    Module(L).value<Vec2>("Point")
        .field("x", &Vec2::x)
        .field("y", &Vec2::y)
        .fn("new", [](std::optional<float> x, std::optional<float> y) { return Vec2(x.value_or(0), y.value_or(0)); })
        .method("equals", [](Vec2* self, const Vec2& other) { return *self == other; })
        .fn("fuzzyEquals", &Vec2::fuzzyEquals)
        .fn("length", &Vec2::length)
        .fn("distance", &Vec2::distance)
        .fn("dot", &Vec2::dot)
        .fn("cross", &Vec2::cross)
        .fn("normalized", &Vec2::normalized)
        .fn("angle", &Vec2::angle)
        .method("add", [](Vec2* self, const Vec2& o) { return *self + o; })
        .method("sub", [](Vec2* self, const Vec2& o) { return *self - o; })
        .method("mul", [](Vec2* self, float s) { return *self * s; });
}

}  // namespace engine::script
