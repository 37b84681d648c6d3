#pragma once
// An ordered list of points (control points of splines, polygon corners).
#include <optional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace engine {

class PointArray : public Ref {
public:
    static PointArray* create(size_t capacity = 0);  // autoreleased

    void addControlPoint(const Vec2& point) { points_.push_back(point); }
    // Out-of-range indices append (insert) or change nothing (replace, remove).
    void insertControlPoint(const Vec2& point, size_t index);
    void replaceControlPoint(const Vec2& point, size_t index);
    void removeControlPointAtIndex(size_t index);
    // The point at `index`; nothing when out of range.
    std::optional<Vec2> getControlPointAtIndex(size_t index) const;
    size_t count() const { return points_.size(); }
    void clear() { points_.clear(); }
    void reverseInline();
    PointArray* reverse() const;  // a new autoreleased list
    PointArray* clone() const;

    const std::vector<Vec2>& points() const { return points_; }
    void setPoints(std::vector<Vec2> points) { points_ = std::move(points); }

private:
    PointArray() = default;
    std::vector<Vec2> points_;
};

}  // namespace engine
