// Script surface of the point list, the draw node, the shape nodes and the
// clipping node.
#include "engine/draw/ClippingNode.h"
#include "engine/draw/DrawNode.h"
#include "engine/draw/PointArray.h"
#include "engine/draw/ShapeNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {
// Indices from scripts: negative ones name nothing.
size_t indexOf(int i) { return i < 0 ? size_t(-1) : size_t(i); }
}  // namespace

void bindDrawNodes(lua_State* L) {
    Module m(L);
    m.klass<PointArray>("PointArray").base<Ref>()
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

    m.klass<DrawNode>("DrawNode").base<Node>()
        .fn("create", &DrawNode::create)
        .fn("drawPoint", &DrawNode::drawPoint)
        .fn("drawPoints", &DrawNode::drawPoints)
        .fn("drawLine", &DrawNode::drawLine)
        .fn("drawRect", &DrawNode::drawRect)
        .fn("drawSolidRect", &DrawNode::drawSolidRect)
        .fn("drawPoly", &DrawNode::drawPoly)
        .fn("drawSolidPoly", &DrawNode::drawSolidPoly)
        .fn("drawPolygon", &DrawNode::drawPolygon)
        .method("drawCircle", [](DrawNode* self, const Vec2& c, float r, float angle, int segments, bool toCenter,
                                 const Color4F& color) { self->drawCircle(c, r, angle, segments, toCenter, 1, 1, color); })
        .fn("drawCircle", &DrawNode::drawCircle)
        .method("drawSolidCircle", [](DrawNode* self, const Vec2& c, float r, float angle, int segments,
                                      const Color4F& color) { self->drawSolidCircle(c, r, angle, segments, 1, 1, color); })
        .fn("drawSolidCircle", &DrawNode::drawSolidCircle)
        .fn("drawQuadBezier", &DrawNode::drawQuadBezier)
        .fn("drawCubicBezier", &DrawNode::drawCubicBezier)
        .fn("drawCardinalSpline", &DrawNode::drawCardinalSpline)
        .fn("drawCatmullRom", &DrawNode::drawCatmullRom)
        .fn("drawDot", &DrawNode::drawDot)
        .fn("drawSegment", &DrawNode::drawSegment)
        .fn("drawTriangle", &DrawNode::drawTriangle)
        .fn("clear", &DrawNode::clear)
        .fn("setLineWidth", &DrawNode::setLineWidth)
        .fn("getLineWidth", &DrawNode::getLineWidth)
        .method("setBlendFunc", [](DrawNode* self, int src, int dst) { self->setBlendFunc(BlendFunc{unsigned(src), unsigned(dst)}); })
        .method("getBlendFunc", [](DrawNode* self) { return std::make_pair(double(self->getBlendFunc().src), double(self->getBlendFunc().dst)); });

    m.klass<ShapeNode>("ShapeNode").base<Node>()
        .fn("setLineColor", &ShapeNode::setLineColor)
        .fn("getLineColor", &ShapeNode::getLineColor)
        .fn("setLineWidth", &ShapeNode::setLineWidth)
        .fn("getLineWidth", &ShapeNode::getLineWidth)
        .method("setLineStipple", [](ShapeNode* self, int pattern) { self->setLineStipple(uint16_t(pattern & 0xFFFF)); })
        .method("getLineStipple", [](ShapeNode* self) { return int(self->getLineStipple()); })
        .fn("setLineStippleFactor", &ShapeNode::setLineStippleFactor)
        .fn("setLineStippleEnabled", &ShapeNode::setLineStippleEnabled)
        .fn("isLineStippleEnabled", &ShapeNode::isLineStippleEnabled)
        .fn("setFill", &ShapeNode::setFill)
        .fn("isFill", &ShapeNode::isFill);
    m.klass<CircleShape>("CircleShape").base<ShapeNode>()
        .fn("create", [](float radius, std::optional<bool> fill) { return CircleShape::create(radius, fill.value_or(false)); })
        .fn("setRadius", &CircleShape::setRadius)
        .fn("getRadius", &CircleShape::getRadius)
        .fn("setAngle", &CircleShape::setAngle)
        .fn("setSegments", &CircleShape::setSegments)
        .fn("setDrawLineToCenter", &CircleShape::setDrawLineToCenter);
    m.klass<RectShape>("RectShape").base<ShapeNode>()
        .fn("create", [](const Size& size, std::optional<bool> fill) { return RectShape::create(size, fill.value_or(false)); })
        .fn("setSize", &RectShape::setSize)
        .fn("getSize", &RectShape::getSize);
    m.klass<PointShape>("PointShape").base<ShapeNode>().fn("create", &PointShape::create);
    m.klass<PolygonShape>("PolygonShape").base<ShapeNode>()
        .fn("create", [](PointArray* points, std::optional<bool> fill, std::optional<bool> close) {
            return PolygonShape::create(static_cast<const PointArray*>(points), fill.value_or(false), close.value_or(true));
        })
        .fn("create", [](const std::vector<Vec2>& points, std::optional<bool> fill, std::optional<bool> close) {
            return PolygonShape::create(points, fill.value_or(false), close.value_or(true));
        })
        .fn("setClose", &PolygonShape::setClose)
        .fn("isClose", &PolygonShape::isClose);

    m.klass<ClippingNode>("ClippingNode").base<Node>()
        .fn("create", [](std::optional<Node*> stencil) { return ClippingNode::create(stencil.value_or(nullptr)); })
        .fn("setStencil", &ClippingNode::setStencil)
        .fn("getStencil", &ClippingNode::getStencil)
        .fn("setAlphaThreshold", &ClippingNode::setAlphaThreshold)
        .fn("getAlphaThreshold", &ClippingNode::getAlphaThreshold)
        .fn("setInverted", &ClippingNode::setInverted)
        .fn("isInverted", &ClippingNode::isInverted);
}

}  // namespace engine::script
