/*
 * Works out bounding boxes and composes, inverts and compares affine transforms, with translated,
 * rotated and scaled all built on after.
 */
#include "engine/base/Geometry.h"

#include <algorithm>

namespace engine {

// An empty rectangle still counts with its origin: a default Rect joined with (5, 5, 2, 2) gives
// (0, 0, 7, 7).
Rect Rect::unionWithRect(const Rect& r) const {
    float x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
    float x1 = std::max(maxX(), r.maxX()), y1 = std::max(maxY(), r.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// All four corners are needed, because rotation or a negative scale can make any of them the
// extreme one.
Rect AffineTransform::applyRect(const Rect& r) const {
    Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                 apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x); x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y); y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

AffineTransform AffineTransform::after(const AffineTransform& o) const {
    return make(a * o.a + c * o.b, b * o.a + d * o.b,
                a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty);
}

// A determinant of exactly 0 has no inverse and yields identity, which also avoids the division by
// zero.
AffineTransform AffineTransform::inverted() const {
    float det = a * d - b * c;
    if (det == 0) return identity();
    float inv = 1.0f / det;
    return make(d * inv, -b * inv, -c * inv, a * inv,
                (c * ty - d * tx) * inv, (b * tx - a * ty) * inv);
}

// The shift happens before this transform, so it is scaled and rotated by it: after a scale of 2,
// translated(3, 0) moves the origin to (6, 0).
AffineTransform AffineTransform::translated(float x, float y) const {
    return after(make(1, 0, 0, 1, x, y));
}

AffineTransform AffineTransform::rotated(float radians) const {
    float s = std::sin(radians), co = std::cos(radians);
    return after(make(co, s, -s, co, 0, 0));
}

AffineTransform AffineTransform::scaled(float sx, float sy) const {
    return after(make(sx, 0, 0, sy, 0, 0));
}

bool AffineTransform::fuzzyEquals(const AffineTransform& o, float t) const {
    return std::fabs(a - o.a) <= t && std::fabs(b - o.b) <= t && std::fabs(c - o.c) <= t &&
           std::fabs(d - o.d) <= t && std::fabs(tx - o.tx) <= t && std::fabs(ty - o.ty) <= t;
}

}  // namespace engine
