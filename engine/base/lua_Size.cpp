/*
 * Exposes Size to Lua as a value type with fields, a creating function and two comparisons.
 */
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Size: a width and height.
void bindSize(lua_State* L) {
    // An omitted argument counts as 0: new(5) gives width 5, height 0.
    Module(L).value<Size>("Size")
        .field("width", &Size::width)
        .field("height", &Size::height)
        .fn("new", [](std::optional<float> w, std::optional<float> h) { return Size(w.value_or(0), h.value_or(0)); })
        .method("equals", [](Size* self, const Size& other) { return *self == other; })
        .fn("fuzzyEquals", &Size::fuzzyEquals);
}

}  // namespace engine::script
