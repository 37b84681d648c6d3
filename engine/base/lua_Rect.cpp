/*
 * Registers Rect with Lua as a value type, mostly by binding its member functions directly;
 * construction, equality and rectangle containment go through lambdas.
 */
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Rect: an origin and a size.
void bindRect(lua_State* L) {
    Module(L).value<Rect>("Rect")
        .field("origin", &Rect::origin)
        .field("size", &Rect::size)
        .fn("new",
            [](std::optional<float> x, std::optional<float> y, std::optional<float> w, std::optional<float> h) {
                // Each omitted number becomes 0 on its own, so x and y alone give an empty
                // rectangle at that point.
                return Rect(x.value_or(0), y.value_or(0), w.value_or(0), h.value_or(0));
            })
        .fn("minX", &Rect::minX)
        .fn("maxX", &Rect::maxX)
        .fn("midX", &Rect::midX)
        .fn("minY", &Rect::minY)
        .fn("maxY", &Rect::maxY)
        .fn("midY", &Rect::midY)
        .fn("containsPoint", &Rect::containsPoint)
        .fn("intersectsRect", &Rect::intersectsRect)
        .method("containsRect",
                [](Rect* self, const Rect& r) {
                    // Shared edges count as inside: a rectangle spanning 0 to 10 contains itself,
                    // but not one reaching 11 on either axis.
                    return r.minX() >= self->minX() && r.maxX() <= self->maxX() && r.minY() >= self->minY() &&
                           r.maxY() <= self->maxY();
                })
        .fn("unionWithRect", &Rect::unionWithRect)
        .method("equals", [](Rect* self, const Rect& other) { return *self == other; })
        .fn("fuzzyEquals", &Rect::fuzzyEquals);
}

}  // namespace engine::script
