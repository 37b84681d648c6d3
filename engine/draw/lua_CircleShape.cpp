/*
 * Exposes CircleShape to Lua on top of the ShapeNode binding, so a script creates a circle and
 * then adjusts its geometry through setters that mark it for rebuilding.
 */
#include "engine/draw/ShapeNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// CircleShape: a circle outline or disc.
///   create: (radius [, fill = false]).
void bindCircleShape(lua_State* L) {
    // An omitted fill becomes false, so create(50) makes an outline.
    Module(L).klass<CircleShape>("CircleShape").base<ShapeNode>()
        .fn("create", [](float radius, std::optional<bool> fill) { return CircleShape::create(radius, fill.value_or(false)); })
        .fn("setRadius", &CircleShape::setRadius)
        .fn("getRadius", &CircleShape::getRadius)
        .fn("setAngle", &CircleShape::setAngle)
        .fn("setSegments", &CircleShape::setSegments)
        .fn("setDrawLineToCenter", &CircleShape::setDrawLineToCenter);
}

}  // namespace engine::script
