#include "engine/draw/ShapeNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// RectShape: a rectangle outline or area.
///   create: (size [, fill = false]).
void bindRectShape(lua_State* L) {
    Module(L).klass<RectShape>("RectShape").base<ShapeNode>()
        .fn("create", [](const Size& size, std::optional<bool> fill) { return RectShape::create(size, fill.value_or(false)); })
        .fn("setSize", &RectShape::setSize)
        .fn("getSize", &RectShape::getSize);
}

}  // namespace engine::script
