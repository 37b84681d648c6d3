/*
 * Turns shape properties into triangles lazily: a changed property marks the node dirty, and the
 * next draw() has the subclass's build() refill the kept buffer before submitting it. Unfilled
 * shapes pass through outline(), which adds the shared width, colour and stipple.
 */
#include "engine/draw/ShapeNode.h"

namespace engine {

void ShapeNode::outline(PrimitiveBuffer& buffer, const std::vector<Vec2>& points, bool closed) {
    // A disabled stipple is passed as all bits set, a solid line, so the stored pattern survives
    // being switched off and on.
    buffer.addPolyline(points, closed, width_, color_, stippleEnabled_ ? stipple_ : uint16_t(0xFFFF),
                       stippleFactor_);
}

void ShapeNode::draw(Renderer& renderer, const AffineTransform& world) {
    if (dirty_) {
        // build() appends, so the old triangles must go first.
        buffer_.clear();
        build(buffer_);
        dirty_ = false;
    }
    // Transform and opacity are applied here, so moving or fading a node needs no rebuild.
    buffer_.submit(renderer, world, BlendFunc::alphaPremultiplied(), getDisplayedOpacity());
}

CircleShape* CircleShape::create(float radius, bool fill) {
    auto* shape = new CircleShape();
    shape->radius_ = radius;
    shape->setFill(fill);
    return autoreleased(shape);
}

void CircleShape::build(PrimitiveBuffer& buffer) {
    if (isFill()) {
        buffer.addDisc(Vec2(), radius_, getLineColor(), segments_, 1, 1, angle_);
        return;
    }
    std::vector<Vec2> ring = circlePoints(Vec2(), radius_, angle_, segments_, 1, 1);
    // The open path runs round the ring, back to its first point, then to the centre; front()
    // needs a non-empty ring.
    if (lineToCenter_ && !ring.empty()) {
        ring.push_back(ring.front());
        ring.push_back(Vec2());
        outline(buffer, ring, false);
    } else {
        outline(buffer, ring, true);
    }
}

RectShape* RectShape::create(const Size& size, bool fill) {
    auto* shape = new RectShape();
    shape->size_ = size;
    shape->setFill(fill);
    return autoreleased(shape);
}

void RectShape::build(PrimitiveBuffer& buffer) {
    // Half extents centre it: 100 x 40 spans (-50, -20) to (50, 20).
    float w = size_.width / 2, h = size_.height / 2;
    std::vector<Vec2> corners = {Vec2(-w, -h), Vec2(w, -h), Vec2(w, h), Vec2(-w, h)};
    if (isFill()) buffer.addFilledPolygon(corners, getLineColor());
    else outline(buffer, corners, true);
}

PointShape* PointShape::create() { return autoreleased(new PointShape()); }

void PointShape::build(PrimitiveBuffer& buffer) { buffer.addPoint(Vec2(), getLineWidth(), getLineColor()); }

PolygonShape* PolygonShape::create(const std::vector<Vec2>& points, bool fill, bool close) {
    auto* shape = new PolygonShape();
    shape->points_ = points;
    shape->close_ = close;
    shape->setFill(fill);
    return autoreleased(shape);
}

PolygonShape* PolygonShape::create(const PointArray* points, bool fill, bool close) {
    // A null array gives a shape without points.
    return create(points ? points->points() : std::vector<Vec2>(), fill, close);
}

void PolygonShape::build(PrimitiveBuffer& buffer) {
    // An open shape is outlined even when fill is set.
    if (isFill() && close_) buffer.addFilledPolygon(points_, getLineColor());
    else outline(buffer, points_, close_);
}

}  // namespace engine
