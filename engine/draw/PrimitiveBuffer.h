#pragma once
// Untextured triangles in node space (the draw node's and the shape nodes'
// geometry), with colours premultiplied, and their submission: all of it in
// one triangle submit (more only past 65,536 vertices), so the primitives of
// one node cost one draw call.
//
// The store is kept between frames (clear() keeps its capacity), and the
// triangles are indexed in 16 bits from the start of their chunk as they
// are written: a new chunk starts where a primitive would pass 65,535
// vertices, so a submit hands the vertices and indices over as they are.
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/renderer/Renderer.h"

namespace engine {

class PrimitiveBuffer {
public:
    void clear();
    bool empty() const { return indices_.empty(); }
    size_t vertexCount() const { return vertices_.size(); }
    size_t triangleCount() const { return indices_.size() / 3; }

    // Colours are straight alpha, each channel 0 … 1.
    void addTriangle(Vec2 a, Vec2 b, Vec2 c, const Color4F& color);
    // Any simple polygon (convex or not, either winding).
    void addFilledPolygon(const std::vector<Vec2>& points, const Color4F& color);
    // The axis-aligned rectangle with corners `origin` and `destination`:
    // the triangles addFilledPolygon makes of its four corners.
    void addFilledRect(Vec2 origin, Vec2 destination, const Color4F& color);
    // A line `width` wide with square ends.
    void addLine(Vec2 from, Vec2 to, float width, const Color4F& color);
    // Connected lines, closing back to the first point when `closed`; with a
    // stipple pattern (bit 0 first, each bit `factor` units long) only the
    // set bits are drawn.
    void addPolyline(const std::vector<Vec2>& points, bool closed, float width, const Color4F& color,
                     uint16_t stipple = 0xFFFF, float stippleFactor = 1);
    // A filled ellipse (radius scaled per axis), `segments` sides.
    void addDisc(Vec2 center, float radius, const Color4F& color, int segments = 24, float scaleX = 1,
                 float scaleY = 1, float angle = 0);
    // A square point `size` wide.
    void addPoint(Vec2 center, float size, const Color4F& color);

    // The triangles in world space with the opacity applied, through the
    // renderer (untextured position-colour program).
    void submit(Renderer& renderer, const AffineTransform& world, BlendFunc blend, uint8_t opacity);

private:
    // Where a chunk's vertices and indices start.
    struct Chunk {
        size_t firstVertex;
        size_t firstIndex;
    };
    // Makes room for a primitive of `count` vertices (at most
    // kMaxChunkVertices) and returns the index its first vertex will have in
    // its chunk.
    uint16_t beginPrimitive(size_t count);
    void vertex(Vec2 p, Color4B c);
    // `count` new vertices of colour `c` (their positions to be written).
    RenderVertex* appendVertices(size_t count, Color4B c);
    uint16_t* appendIndices(size_t count);
    void triangle(uint16_t a, uint16_t b, uint16_t c);
    // Triangles as a fan from `points[0]` written three vertices each (an
    // outline with more corners than a chunk holds).
    void addUnsharedFan(const std::vector<Vec2>& points, Color4B color);
    // cos and sin of the points of a ring of `segments` points at angle 0.
    const Vec2* unitRing(int segments);
    // The rectangle from a to b, `halfWidth` to either side.
    void addBand(Vec2 a, Vec2 b, Vec2 halfWidth, Color4B color);

    std::vector<RenderVertex> vertices_;
    std::vector<uint16_t> indices_;  // relative to their chunk's first vertex
    std::vector<Chunk> chunks_;
    std::vector<RenderVertex> worldVertices_;
    std::vector<uint32_t> ring_;  // ear clipping's working ring
    std::vector<Vec2> unitRing_;
    int unitRingSegments_ = 0;
};

// Circle, curve and spline points.
std::vector<Vec2> circlePoints(Vec2 center, float radius, float angle, int segments, float scaleX, float scaleY);
// The same into `out` (replacing what it held; its memory is reused).
void circlePoints(Vec2 center, float radius, float angle, int segments, float scaleX, float scaleY,
                  std::vector<Vec2>* out);
std::vector<Vec2> quadBezierPoints(Vec2 origin, Vec2 control, Vec2 destination, int segments);
std::vector<Vec2> cubicBezierPoints(Vec2 origin, Vec2 control1, Vec2 control2, Vec2 destination, int segments);
// A Cardinal spline through the points (tension 0.5 is Catmull-Rom).
std::vector<Vec2> cardinalSplinePoints(const std::vector<Vec2>& points, float tension, int segments);

}  // namespace engine
