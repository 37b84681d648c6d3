#include "engine/draw/PrimitiveBuffer.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/GLRenderer.h"

namespace engine {

namespace {

constexpr size_t kMaxChunkVertices = 65535;
constexpr int kMaxSegments = 4096;
constexpr size_t kMaxEarClipped = 512;
constexpr size_t kMaxStippleRunsPerLine = 65536;
// Node units between a disc's corner and its neighbours' chord from which
// the disc is a fan from its first corner: under any node scale above 1/20
// that stays above the grid's snapping error of 1/512 pixel.
constexpr float kMinCornerFanBulge = 0.125f;

// std::lround(v * 255) of v clamped to 0 … 1, NaN giving 0, without the
// library call: in double, v * 255 + 0.5 is exact and truncates as it rounds.
uint8_t unitToByte(float v) {
    const float scaled = (v > 0 ? std::min(v, 1.f) : 0.f) * 255;
    return uint8_t(double(scaled) + 0.5);
}

Color4B premultiplied(const Color4F& c) {
    float a = std::clamp(c.a, 0.f, 1.f);
    return Color4B(unitToByte(c.r * a), unitToByte(c.g * a), unitToByte(c.b * a), unitToByte(a));
}

// At least 1, because the samplers divide by the result.
int clampSegments(int segments) { return std::clamp(segments, 1, kMaxSegments); }

// The direction of point `i` of a ring of `segments` points, and the point
// itself (one pair of expressions for the discs and circlePoints, so that
// both place their points alike).
Vec2 ringDirection(float angle, int segments, int i) {
    const float step = 2 * float(M_PI) / float(segments);
    float r = step * float(i) + angle;
    return Vec2(std::cos(r), std::sin(r));
}

Vec2 ringPoint(Vec2 center, float radius, Vec2 direction, float scaleX, float scaleY) {
    return Vec2(center.x + radius * direction.x * scaleX, center.y + radius * direction.y * scaleY);
}

}  // namespace

void PrimitiveBuffer::clear() {
    vertices_.clear();
    indices_.clear();
    chunks_.clear();
}

uint16_t PrimitiveBuffer::beginPrimitive(size_t count) {
    if (chunks_.empty() || vertices_.size() - chunks_.back().firstVertex + count > kMaxChunkVertices)
        chunks_.push_back({vertices_.size(), indices_.size()});
    return uint16_t(vertices_.size() - chunks_.back().firstVertex);
}

void PrimitiveBuffer::vertex(Vec2 p, Color4B c) {
    RenderVertex v;
    v.position = p;
    v.texCoord = Vec2();
    v.color = c;
    vertices_.push_back(v);
}

RenderVertex* PrimitiveBuffer::appendVertices(size_t count, Color4B c) {
    const size_t first = vertices_.size();
    vertices_.resize(first + count);
    RenderVertex* out = vertices_.data() + first;
    for (size_t i = 0; i < count; ++i) out[i].color = c;
    return out;
}

uint16_t* PrimitiveBuffer::appendIndices(size_t count) {
    const size_t first = indices_.size();
    indices_.resize(first + count);
    return indices_.data() + first;
}

void PrimitiveBuffer::triangle(uint16_t a, uint16_t b, uint16_t c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void PrimitiveBuffer::addTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color) {
    Color4B k = premultiplied(color);
    uint16_t base = beginPrimitive(3);
    vertex(a, k);
    vertex(b, k);
    vertex(c, k);
    triangle(base, uint16_t(base + 1), uint16_t(base + 2));
}

void PrimitiveBuffer::addUnsharedFan(const std::vector<Vec2>& points, Color4B color) {
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        uint16_t base = beginPrimitive(3);
        vertex(points[0], color);
        vertex(points[i], color);
        vertex(points[i + 1], color);
        triangle(base, uint16_t(base + 1), uint16_t(base + 2));
    }
}

void PrimitiveBuffer::addFilledPolygon(const std::vector<Vec2>& points, const Color4F& color) {
    const size_t n = points.size();
    if (n < 3) return;
    Color4B k = premultiplied(color);
    if (n > kMaxChunkVertices) {
        addUnsharedFan(points, k);
        return;
    }
    const uint16_t base = beginPrimitive(n);
    auto corner = [base](uint32_t i) { return uint16_t(base + i); };
    for (const Vec2& p : points) vertex(p, k);
    // Ear clipping, counter-clockwise; very large outlines (whose clipping
    // would take too long) fan out from the first corner.
    if (n > kMaxEarClipped) {
        for (size_t i = 1; i + 1 < n; ++i) triangle(base, corner(uint32_t(i)), corner(uint32_t(i + 1)));
        return;
    }
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += points[i].cross(points[(i + 1) % n]);
    std::vector<uint32_t>& ring = ring_;
    ring.resize(n);
    for (size_t i = 0; i < n; ++i) ring[i] = uint32_t(area >= 0 ? i : n - 1 - i);
    auto at = [&](uint32_t i) { return points[i]; };
    size_t guard = 0;
    while (ring.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            uint32_t ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i], ic = ring[(i + 1) % ring.size()];
            Vec2 a = at(ia), b = at(ib), c = at(ic);
            if ((b - a).cross(c - b) <= 0) continue;  // reflex (or flat) corner
            bool inside = false;
            for (uint32_t j : ring) {
                if (j == ia || j == ib || j == ic) continue;
                Vec2 p = at(j);
                if ((b - a).cross(p - a) >= 0 && (c - b).cross(p - b) >= 0 && (a - c).cross(p - c) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            triangle(corner(ia), corner(ib), corner(ic));
            ring.erase(ring.begin() + std::ptrdiff_t(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // not simple: fan out the rest
    }
    for (size_t i = 1; i + 1 < ring.size(); ++i) triangle(corner(ring[0]), corner(ring[i]), corner(ring[i + 1]));
}

void PrimitiveBuffer::addFilledRect(Vec2 o, Vec2 d, const Color4F& color) {
    const Vec2 corners[4] = {o, Vec2(d.x, o.y), d, Vec2(o.x, d.y)};
    float area = 0;
    for (size_t i = 0; i < 4; ++i) area += corners[i].cross(corners[(i + 1) % 4]);
    const uint16_t base = beginPrimitive(4);
    RenderVertex* v = appendVertices(4, premultiplied(color));
    for (int i = 0; i < 4; ++i) v[i].position = corners[i];
    // The ear clipper's two triangles: its first ear is the corner it
    // starts from (the first one counter-clockwise, the last one
    // clockwise), the rest is one triangle. (An empty rectangle draws
    // nothing either way.)
    static constexpr uint16_t kCounterClockwise[6] = {3, 0, 1, 1, 2, 3};
    static constexpr uint16_t kClockwise[6] = {0, 3, 2, 2, 1, 0};
    const uint16_t* order = area >= 0 ? kCounterClockwise : kClockwise;
    uint16_t* out = appendIndices(6);
    for (int i = 0; i < 6; ++i) out[i] = uint16_t(base + order[i]);
}

void PrimitiveBuffer::addLine(Vec2 from, Vec2 to, float width, const Color4F& color) {
    Vec2 d = to - from;
    // The negated comparison also turns away a width that is not a number. A line without length
    // has no direction and is dropped.
    if (d.length() <= 0 || !(width > 0)) return;
    Vec2 n = Vec2(-d.y, d.x).normalized() * (width / 2);
    // Pushes both ends out by half the width, so lines that meet at a right angle fill their
    // corner. A line from (0,0) to (10,0) of width 2 covers x from -1 to 11 and y from -1 to 1.
    Vec2 e = d.normalized() * (width / 2);
    addBand(from - e, to + e, n, premultiplied(color));
}

void PrimitiveBuffer::addBand(Vec2 a, Vec2 b, Vec2 halfWidth, Color4B color) {
    uint16_t base = beginPrimitive(4);
    vertex(a - halfWidth, color);
    vertex(b - halfWidth, color);
    vertex(a + halfWidth, color);
    vertex(b + halfWidth, color);
    triangle(base, uint16_t(base + 1), uint16_t(base + 2));
    triangle(uint16_t(base + 3), uint16_t(base + 2), uint16_t(base + 1));
}

void PrimitiveBuffer::addPolyline(const std::vector<Vec2>& points, bool closed, float width, const Color4F& color,
                                  uint16_t stipple, float factor) {
    if (points.size() < 2) {
        if (points.size() == 1) addPoint(points[0], width, color);
        return;
    }
    // Written as a negation so that a factor that is not a number also becomes 0.25. The lower
    // limit keeps the division below sound and the runs from getting too short.
    if (!(factor >= 0.25f)) factor = 0.25f;
    // Four points make four lines when closed, the last one back to the first point through the
    // modulo, and three when open.
    const size_t segments = closed ? points.size() : points.size() - 1;
    float along = 0;  // distance walked, for the stipple
    for (size_t s = 0; s < segments; ++s) {
        Vec2 a = points[s], b = points[(s + 1) % points.size()];
        float length = a.distance(b);
        if (stipple == 0xFFFF) {
            addLine(a, b, width, color);
        } else if (length > 0) {
            // Each set bit becomes a piece of line (at most kMaxStippleRunsPerLine a line).
            float t = 0;
            size_t steps = 0;
            while (t < length && steps++ < kMaxStippleRunsPerLine) {
                // Each bit covers `factor` units and the pattern repeats after 16 bits. With
                // factor 2, a distance of 5 gives floor(2.5) = 2, so bit 2 decides.
                int bit = int(std::fmod(std::floor((along + t) / factor), 16.f));
                // Where the current bit ends, measured on this line: in the same example (2 + 1) *
                // 2 = 6, less the length of the earlier lines, and no further than the line's end.
                float next = std::min(length, (std::floor((along + t) / factor) + 1) * factor - along);
                // Far along a polyline float rounding can put the end at or before the start; a
                // plain step of one factor keeps the walk moving.
                if (next <= t) next = std::min(length, t + factor);
                if (stipple & (1u << bit)) {
                    Vec2 p = Vec2::lerp(a, b, t / length), q = Vec2::lerp(a, b, next / length);
                    Vec2 dir = (b - a).normalized();
                    // Square ends would overlap the next run: butt ends here.
                    addBand(p, q, Vec2(-dir.y, dir.x) * (width / 2), premultiplied(color));
                }
                t = next;
            }
        }
        // Carried over to the next line, so the pattern runs on round corners.
        along += length;
    }
}

const Vec2* PrimitiveBuffer::unitRing(int segments) {
    if (unitRingSegments_ != segments) {
        unitRing_.resize(size_t(segments));
        for (int i = 0; i < segments; ++i) unitRing_[size_t(i)] = ringDirection(0, segments, i);
        unitRingSegments_ = segments;
    }
    return unitRing_.data();
}

void PrimitiveBuffer::addDisc(Vec2 center, float radius, const Color4F& color, int segments, float scaleX,
                              float scaleY, float angle) {
    if (!(radius > 0)) return;
    segments = std::max(3, clampSegments(segments));
    const size_t n = size_t(segments);
    const Vec2* unit = unitRing(segments);
    // A fan from the first corner covers the pixels the fan from the centre
    // covers, with one vertex and two triangles less, as long as the ring
    // stays convex once its corners are snapped to the pixel grid: the fill
    // rule then decides each pixel by the outline alone. Rings whose corners
    // stand too close to their neighbours' chord (flat ellipses, very many
    // sides on a small disc) keep the fan from the centre.
    const float bulge = radius * std::min(std::fabs(scaleX), std::fabs(scaleY)) * (1 - unit[1].x);
    const bool fromCorner = bulge >= kMinCornerFanBulge;
    const size_t first = fromCorner ? 0 : 1;
    const uint16_t base = beginPrimitive(n + first);
    RenderVertex* v = appendVertices(n + first, premultiplied(color));
    v[0].position = center;
    // At angle 0 the directions are those of the kept ring (the same values:
    // step * i + 0 is step * i).
    if (angle == 0) {
        for (size_t i = 0; i < n; ++i) v[first + i].position = ringPoint(center, radius, unit[i], scaleX, scaleY);
    } else {
        for (int i = 0; i < segments; ++i)
            v[first + size_t(i)].position = ringPoint(center, radius, ringDirection(angle, segments, i), scaleX, scaleY);
    }
    if (fromCorner) {
        uint16_t* out = appendIndices((n - 2) * 3);
        for (size_t i = 1; i + 1 < n; ++i, out += 3) {
            out[0] = base;
            out[1] = uint16_t(base + i);
            out[2] = uint16_t(base + i + 1);
        }
    } else {
        uint16_t* out = appendIndices(n * 3);
        for (size_t i = 0; i < n; ++i, out += 3) {
            out[0] = base;
            out[1] = uint16_t(base + 1 + i);
            out[2] = uint16_t(base + 1 + (i + 1) % n);
        }
    }
}

void PrimitiveBuffer::addPoint(Vec2 c, float size, const Color4F& color) {
    float h = std::max(size, 1.f) / 2;
    addFilledRect(c - Vec2(h, h), c + Vec2(h, h), color);
}

void PrimitiveBuffer::submit(Renderer& renderer, const AffineTransform& world, BlendFunc blend, uint8_t opacity) {
    if (indices_.empty()) return;
    // Untransformed at full opacity (a node drawn at the origin of the
    // screen) the store goes out as it is.
    const RenderVertex* source = vertices_.data();
    const bool identity =
        world.a == 1 && world.b == 0 && world.c == 0 && world.d == 1 && world.tx == 0 && world.ty == 0;
    if (!identity || opacity != 255) {
        worldVertices_.resize(vertices_.size());
        for (size_t i = 0; i < vertices_.size(); ++i) {
            RenderVertex v = vertices_[i];
            v.position = world.apply(v.position);
            if (opacity != 255) {
                v.color = Color4B(uint8_t(v.color.r * opacity / 255), uint8_t(v.color.g * opacity / 255),
                                  uint8_t(v.color.b * opacity / 255), uint8_t(v.color.a * opacity / 255));
            }
            worldVertices_[i] = v;
        }
        source = worldVertices_.data();
    }
    TriangleCommand command;
    command.program = GLRenderer::handleOf(GLProgramCache::instance().programForKey(kProgramPositionColor));
    command.blend = blend;
    for (size_t c = 0; c < chunks_.size(); ++c) {
        const bool last = c + 1 == chunks_.size();
        const size_t vertexEnd = last ? vertices_.size() : chunks_[c + 1].firstVertex;
        const size_t indexEnd = last ? indices_.size() : chunks_[c + 1].firstIndex;
        if (indexEnd == chunks_[c].firstIndex) continue;
        command.vertices = source + chunks_[c].firstVertex;
        command.vertexCount = vertexEnd - chunks_[c].firstVertex;
        command.indices = indices_.data() + chunks_[c].firstIndex;
        command.triangleCount = (indexEnd - chunks_[c].firstIndex) / 3;
        renderer.submitTriangles(command);
    }
}

void circlePoints(Vec2 center, float radius, float angle, int segments, float scaleX, float scaleY,
                  std::vector<Vec2>* out) {
    segments = clampSegments(segments);
    out->clear();
    out->reserve(size_t(segments));
    for (int i = 0; i < segments; ++i)
        out->push_back(ringPoint(center, radius, ringDirection(angle, segments, i), scaleX, scaleY));
}

std::vector<Vec2> circlePoints(Vec2 center, float radius, float angle, int segments, float scaleX, float scaleY) {
    std::vector<Vec2> out;
    circlePoints(center, radius, angle, segments, scaleX, scaleY, &out);
    return out;
}

// Gives segments + 1 points, both ends included. Halfway, the weights are 1/4, 1/2 and 1/4, so the
// control point pulls the curve without lying on it.
std::vector<Vec2> quadBezierPoints(Vec2 o, Vec2 c, Vec2 d, int segments) {
    segments = clampSegments(segments);
    std::vector<Vec2> out;
    for (int i = 0; i <= segments; ++i) {
        float t = float(i) / float(segments), u = 1 - t;
        out.push_back(o * (u * u) + c * (2 * u * t) + d * (t * t));
    }
    return out;
}

// The same sampling with four weights, which at the halfway point are 1/8, 3/8, 3/8 and 1/8.
std::vector<Vec2> cubicBezierPoints(Vec2 o, Vec2 c1, Vec2 c2, Vec2 d, int segments) {
    segments = clampSegments(segments);
    std::vector<Vec2> out;
    for (int i = 0; i <= segments; ++i) {
        float t = float(i) / float(segments), u = 1 - t;
        out.push_back(o * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + d * (t * t * t));
    }
    return out;
}

std::vector<Vec2> cardinalSplinePoints(const std::vector<Vec2>& points, float tension, int segments) {
    std::vector<Vec2> out;
    if (points.empty()) return out;
    if (points.size() == 1) return points;
    segments = clampSegments(segments);
    const size_t last = points.size() - 1;
    const float deltaT = 1.0f / float(last);
    // Neighbours beyond either end repeat the end point, so the first and last pieces also have
    // four points to work with.
    auto at = [&](long i) { return points[size_t(std::clamp<long>(i, 0, long(last)))]; };
    for (int i = 0; i <= segments; ++i) {
        float dt = float(i) / float(segments);
        long p;
        float lt;
        // At the very end the division would select a piece past the last one, so the last piece
        // is taken at its end point.
        if (i == segments) {
            p = long(last) - 1;
            lt = 1;
        } else {
            // The whole part picks the piece and the rest is the position within it. With 5 points
            // deltaT is 0.25, so dt 0.6 falls in piece 2 at about 0.4.
            p = long(dt / deltaT);
            lt = (dt - deltaT * float(p)) / deltaT;
        }
        Vec2 p0 = at(p - 1), p1 = at(p), p2 = at(p + 1), p3 = at(p + 2);
        float t2 = lt * lt, t3 = t2 * lt, s = (1 - tension) / 2;
        // The four weights add up to 1. At lt 0 only p1 counts and at lt 1 only p2, so the pieces
        // join at the given points. Tension 1 makes s zero, which leaves straight lines.
        float b1 = s * ((-t3 + (2 * t2)) - lt);
        float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
        float b3 = s * (t3 - 2 * t2 + lt) + (-2 * t3 + 3 * t2);
        float b4 = s * (t3 - t2);
        out.push_back(p0 * b1 + p1 * b2 + p2 * b3 + p3 * b4);
    }
    return out;
}

}  // namespace engine
