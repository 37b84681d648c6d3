/*
 * Turns shape calls into triangles appended to buffer_, in node coordinates. Outlines and curves
 * are first reduced to point lists and go in as polylines; fills go in as polygons, rectangles or
 * discs. Colour and line width are fixed when a shape is added, so a later setLineWidth leaves
 * earlier shapes alone, while blend mode, opacity and transform are read at draw time and affect
 * everything stored. Shapes are submitted in the order they were added.
 */
#include "engine/draw/DrawNode.h"

#include <cmath>

namespace engine {

DrawNode* DrawNode::create() { return autoreleased(new DrawNode()); }

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    buffer_.addPoint(position, pointSize, color);
}

void DrawNode::drawPoints(const std::vector<Vec2>& positions, float pointSize, const Color4F& color) {
    for (const Vec2& p : positions) buffer_.addPoint(p, pointSize, color);
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    buffer_.addLine(origin, destination, lineWidth_, color);
}

void DrawNode::drawRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    buffer_.addPolyline({o, Vec2(d.x, o.y), d, Vec2(o.x, d.y)}, true, lineWidth_, color);
}

void DrawNode::drawSolidRect(const Vec2& o, const Vec2& d, const Color4F& color) {
    buffer_.addFilledRect(o, d, color);
}

// A single point comes out as a square of the line width, an empty list as nothing.
void DrawNode::drawPoly(const std::vector<Vec2>& points, bool closed, const Color4F& color) {
    buffer_.addPolyline(points, closed, lineWidth_, color);
}

void DrawNode::drawSolidPoly(const std::vector<Vec2>& points, const Color4F& color) {
    buffer_.addFilledPolygon(points, color);
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // The fill goes in first so that the border paints over it. The border is centred on the
    // outline, so half its width lies outside the polygon.
    buffer_.addFilledPolygon(points, fillColor);
    if (borderWidth > 0) buffer_.addPolyline(points, true, borderWidth, borderColor);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, int segments, bool drawLineToCenter,
                          float scaleX, float scaleY, const Color4F& color) {
    std::vector<Vec2>& ring = ring_;
    circlePoints(center, radius, angle, segments, scaleX, scaleY, &ring);
    // The path repeats the first point to close the ring, then runs to the centre, and stays open
    // so that the radius isn't drawn twice. With 4 segments that makes 6 points and 5 lines.
    if (drawLineToCenter && !ring.empty()) {
        const Vec2 first = ring.front();
        ring.push_back(first);
        ring.push_back(center);
        buffer_.addPolyline(ring, false, lineWidth_, color);
    } else {
        buffer_.addPolyline(ring, true, lineWidth_, color);
    }
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, int segments, float scaleX,
                               float scaleY, const Color4F& color) {
    buffer_.addDisc(center, radius, color, segments, scaleX, scaleY, angle);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, int segments,
                              const Color4F& color) {
    buffer_.addPolyline(quadBezierPoints(origin, control, destination, segments), false, lineWidth_, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& c1, const Vec2& c2, const Vec2& destination,
                               int segments, const Color4F& color) {
    buffer_.addPolyline(cubicBezierPoints(origin, c1, c2, destination, segments), false, lineWidth_, color);
}

// `segments` is the count for the whole curve, not for each span between control points.
void DrawNode::drawCardinalSpline(const PointArray* points, float tension, int segments, const Color4F& color) {
    if (!points) return;
    buffer_.addPolyline(cardinalSplinePoints(points->points(), tension, segments), false, lineWidth_, color);
}

void DrawNode::drawCatmullRom(const PointArray* points, int segments, const Color4F& color) {
    drawCardinalSpline(points, 0.5f, segments, color);
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    // Twice the radius, within 12 to 64 sides: radius 5 gives 12, radius 20 gives 40.
    int segments = std::clamp(int(radius * 2), 12, 64);
    buffer_.addDisc(position, radius, color, segments);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    Vec2 d = to - from;
    if (d.length() > 0 && radius > 0) {
        // From (0,0) to (10,0) with radius 2, n is (0,2) and the body spans y -2 to 2. A
        // zero-length segment has no direction to normalize and leaves just the dots.
        Vec2 n = Vec2(-d.y, d.x).normalized() * radius;
        buffer_.addFilledPolygon({from - n, to - n, to + n, from + n}, color);
    }
    drawDot(from, radius, color);
    drawDot(to, radius, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    buffer_.addTriangle(p1, p2, p3, color);
}

void DrawNode::draw(Renderer& renderer, const AffineTransform& world) {
    buffer_.submit(renderer, world, blend_, getDisplayedOpacity());
}

}  // namespace engine
