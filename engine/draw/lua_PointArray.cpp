#include <algorithm>

#include "engine/draw/PointArray.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

// Indices from scripts: negative ones name nothing.
size_t indexOf(int i) { return i < 0 ? size_t(-1) : size_t(i); }

}  // namespace

/// PointArray: a list of points (the control points of splines and polygons).
///   create: ([capacity]).
///   insertControlPoint: an index past the end (or negative) appends.
///   replaceControlPoint, removeControlPointAtIndex: an index outside the list does nothing.
void bindPointArray(lua_State* L) {
    Module(L).klass<PointArray>("PointArray").base<Ref>()
        .fn("create", [](std::optional<int> capacity) { return PointArray::create(size_t(std::max(0, capacity.value_or(0)))); })
        .fn("addControlPoint", &PointArray::addControlPoint)
        .method("insertControlPoint", [](PointArray* self, const Vec2& p, int i) { self->insertControlPoint(p, indexOf(i)); })
        .method("replaceControlPoint", [](PointArray* self, const Vec2& p, int i) { self->replaceControlPoint(p, indexOf(i)); })
        .method("removeControlPointAtIndex", [](PointArray* self, int i) { self->removeControlPointAtIndex(indexOf(i)); })
        .method("getControlPointAtIndex", [](PointArray* self, int i) { return self->getControlPointAtIndex(indexOf(i)); })
        .method("count", [](PointArray* self) { return double(self->count()); })
        .fn("clear", &PointArray::clear)
        .fn("reverse", &PointArray::reverse)
        .fn("reverseInline", &PointArray::reverseInline)
        .fn("clone", &PointArray::clone)
        .method("getPoints", [](PointArray* self) { return self->points(); });
}

}  // namespace engine::script
