#pragma once
// A node that keeps the primitives drawn into it (points, lines, rects,
// polygons, circles, Bezier curves, splines, dots, segments, triangles)
// until clear(). Colours are straight alpha, channels 0 … 1; the node's
// displayed opacity scales them. Everything goes out as triangles in one
// submit (past 65,536 vertices a few), so one draw node is one draw call.
#include <vector>

#include "engine/draw/PointArray.h"
#include "engine/draw/PrimitiveBuffer.h"
#include "engine/scene/Node.h"

namespace engine {

class DrawNode : public Node {
public:
    static DrawNode* create();  // autoreleased

    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const std::vector<Vec2>& positions, float pointSize, const Color4F& color);
    // Lines are getLineWidth() wide.
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawPoly(const std::vector<Vec2>& points, bool closed, const Color4F& color);
    void drawSolidPoly(const std::vector<Vec2>& points, const Color4F& color);
    // Filled with `fillColor`, with a border `borderWidth` wide (none when 0).
    void drawPolygon(const std::vector<Vec2>& points, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawCircle(const Vec2& center, float radius, float angle, int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, int segments, float scaleX, float scaleY,
                         const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         int segments, const Color4F& color);
    void drawCardinalSpline(const PointArray* points, float tension, int segments, const Color4F& color);
    void drawCatmullRom(const PointArray* points, int segments, const Color4F& color);
    // A filled disc.
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // A line with round ends, `radius` half its width.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    void clear() { buffer_.clear(); }
    void setLineWidth(float width) { lineWidth_ = width > 0 ? width : 1; }
    float getLineWidth() const { return lineWidth_; }
    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    const BlendFunc& getBlendFunc() const { return blend_; }
    size_t triangleCount() const { return buffer_.triangleCount(); }

    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    DrawNode() = default;

private:
    PrimitiveBuffer buffer_;
    std::vector<Vec2> ring_;  // a circle's outline points, kept for their memory
    float lineWidth_ = 1;
    BlendFunc blend_ = BlendFunc::alphaPremultiplied();
};

}  // namespace engine
