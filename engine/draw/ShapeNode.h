#pragma once
// Shape nodes: one outline (or filled) shape each, drawn with a line colour
// (straight alpha, 0 … 1), a line width and an optional stipple pattern
// (16 bits, bit 0 first, each bit getLineStippleFactor() units long). The
// shape is rebuilt when a property changes and drawn as triangles in one submit.
#include <cstdint>
#include <vector>

#include "engine/draw/PointArray.h"
#include "engine/draw/PrimitiveBuffer.h"
#include "engine/scene/Node.h"

namespace engine {

class ShapeNode : public Node {
public:
    void setLineColor(const Color4F& color) { color_ = color; dirty_ = true; }
    const Color4F& getLineColor() const { return color_; }
    void setLineWidth(float width) { width_ = width > 0 ? width : 1; dirty_ = true; }
    float getLineWidth() const { return width_; }
    void setLineStipple(uint16_t pattern) { stipple_ = pattern; dirty_ = true; }
    uint16_t getLineStipple() const { return stipple_; }
    // Units per bit (at least 0.25).
    void setLineStippleFactor(float factor) { stippleFactor_ = factor >= 0.25f ? factor : 0.25f; dirty_ = true; }
    float getLineStippleFactor() const { return stippleFactor_; }
    void setLineStippleEnabled(bool enabled) { stippleEnabled_ = enabled; dirty_ = true; }
    bool isLineStippleEnabled() const { return stippleEnabled_; }
    void setFill(bool fill) { fill_ = fill; dirty_ = true; }
    bool isFill() const { return fill_; }

    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    ShapeNode() = default;
    // Adds the shape to the buffer.
    virtual void build(PrimitiveBuffer& buffer) = 0;
    void outline(PrimitiveBuffer& buffer, const std::vector<Vec2>& points, bool closed);
    void markDirty() { dirty_ = true; }

private:
    PrimitiveBuffer buffer_;
    Color4F color_{1, 1, 1, 1};
    float width_ = 1;
    uint16_t stipple_ = 0xFFFF;
    float stippleFactor_ = 1;
    bool stippleEnabled_ = false;
    bool fill_ = false;
    bool dirty_ = true;
};

// A circle (or ellipse through the node's scale) around the node's origin.
class CircleShape : public ShapeNode {
public:
    static CircleShape* create(float radius, bool fill = false);
    void setRadius(float radius) { radius_ = radius; markDirty(); }
    float getRadius() const { return radius_; }
    void setAngle(float radians) { angle_ = radians; markDirty(); }
    float getAngle() const { return angle_; }
    void setSegments(int segments) { segments_ = segments; markDirty(); }
    int getSegments() const { return segments_; }
    void setDrawLineToCenter(bool draw) { lineToCenter_ = draw; markDirty(); }
    bool isDrawLineToCenter() const { return lineToCenter_; }

protected:
    void build(PrimitiveBuffer& buffer) override;

private:
    float radius_ = 0, angle_ = 0;
    int segments_ = 48;
    bool lineToCenter_ = false;
};

// A rectangle of `size` centred on the node's origin.
class RectShape : public ShapeNode {
public:
    static RectShape* create(const Size& size, bool fill = false);
    void setSize(const Size& size) { size_ = size; markDirty(); }
    const Size& getSize() const { return size_; }

protected:
    void build(PrimitiveBuffer& buffer) override;

private:
    Size size_;
};

// A point as wide as the line width, at the node's origin.
class PointShape : public ShapeNode {
public:
    static PointShape* create();

protected:
    void build(PrimitiveBuffer& buffer) override;
};

// A polygon (closed by default) or an open polyline through the points.
class PolygonShape : public ShapeNode {
public:
    static PolygonShape* create(const std::vector<Vec2>& points, bool fill = false, bool close = true);
    static PolygonShape* create(const PointArray* points, bool fill = false, bool close = true);
    void setPoints(const std::vector<Vec2>& points) { points_ = points; markDirty(); }
    const std::vector<Vec2>& getPoints() const { return points_; }
    void setClose(bool close) { close_ = close; markDirty(); }
    bool isClose() const { return close_; }

protected:
    void build(PrimitiveBuffer& buffer) override;

private:
    std::vector<Vec2> points_;
    bool close_ = true;
};

}  // namespace engine
