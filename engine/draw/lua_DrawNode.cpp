/*
 * Exposes DrawNode to Lua as a Node subclass. Most entries bind the C++ method directly; small
 * lambdas adapt the calls whose script form differs, namely the circles without scales and the
 * blend function.
 */
#include "engine/draw/DrawNode.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// DrawNode: a node that draws points, lines, polygons, circles and curves it keeps until clear.
///   drawCircle, drawSolidCircle: also without the x and y scales (1, 1).
///   setBlendFunc: (source factor, destination factor), GL blend factors.
void bindDrawNode(lua_State* L) {
    // Each circle name is registered twice, and the two forms differ in their argument count: the
    // lambda for drawCircle takes six arguments and fills in scales of 1 and 1, while the member
    // takes eight, with both scales before the colour. Keep that order when changing either. The
    // blend factors arrive as two ints and are cast to the unsigned fields of BlendFunc; the
    // getter returns them as a pair of doubles, source first.
    Module(L).klass<DrawNode>("DrawNode").base<Node>()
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
}

}  // namespace engine::script
