/*
 * Registers PointShape with Lua on top of ShapeNode, whose line width and colour setters control
 * the point.
 */
#include "engine/draw/ShapeNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// PointShape: a single point.
void bindPointShape(lua_State* L) {
    Module(L).klass<PointShape>("PointShape").base<ShapeNode>().fn("create", &PointShape::create);
}

}  // namespace engine::script
