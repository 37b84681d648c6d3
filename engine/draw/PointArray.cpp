/*
 * Edits a reference-counted list of points by index, with bounds checks in place of errors, and
 * makes copies that share no storage with the source.
 */
#include "engine/draw/PointArray.h"

#include <algorithm>

namespace engine {

PointArray* PointArray::create(size_t capacity) {
    auto* list = new PointArray();
    // The capacity is only a hint: a huge request reserves at most 65,536 points, and the list
    // still grows past that.
    list->points_.reserve(std::min<size_t>(capacity, 1 << 16));
    list->autorelease();
    return list;
}

void PointArray::insertControlPoint(const Vec2& point, size_t index) {
    if (index > points_.size()) index = points_.size();
    points_.insert(points_.begin() + std::ptrdiff_t(index), point);
}

void PointArray::replaceControlPoint(const Vec2& point, size_t index) {
    if (index < points_.size()) points_[index] = point;
}

void PointArray::removeControlPointAtIndex(size_t index) {
    if (index < points_.size()) points_.erase(points_.begin() + std::ptrdiff_t(index));
}

std::optional<Vec2> PointArray::getControlPointAtIndex(size_t index) const {
    if (index >= points_.size()) return std::nullopt;
    return points_[index];
}

void PointArray::reverseInline() { std::reverse(points_.begin(), points_.end()); }

PointArray* PointArray::reverse() const {
    // Works on a clone, so this list keeps its order.
    PointArray* copy = clone();
    copy->reverseInline();
    return copy;
}

PointArray* PointArray::clone() const {
    PointArray* copy = create();
    copy->points_ = points_;
    return copy;
}

}  // namespace engine
