#include "engine/draw/PointArray.h"
#include "engine/draw/ShapeNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// PolygonShape: a polygon or open line through points.
///   create: (PointArray or list of points [, fill = false [, close = true]]).
void bindPolygonShape(lua_State* L) {
    Module(L).klass<PolygonShape>("PolygonShape").base<ShapeNode>()
        .fn("create", [](PointArray* points, std::optional<bool> fill, std::optional<bool> close) {
            return PolygonShape::create(static_cast<const PointArray*>(points), fill.value_or(false), close.value_or(true));
        })
        .fn("create", [](const std::vector<Vec2>& points, std::optional<bool> fill, std::optional<bool> close) {
            return PolygonShape::create(points, fill.value_or(false), close.value_or(true));
        })
        .fn("setClose", &PolygonShape::setClose)
        .fn("isClose", &PolygonShape::isClose);
}

}  // namespace engine::script
