#include "effects/CCBlade.h"

#include <cmath>

#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/renderer/gl/Texture2D.h"

namespace varn {

namespace {
constexpr float kFrame = 1.0f / 60;
constexpr float kFillStep = 10.0f;  // filler points are at most this far apart
}  // namespace

void CCPointSet(engine::Vec2* point, float x, float y) {
    point->x = x;
    point->y = y;
}

// Uses atan and corrects the left half-plane by adding pi, so results run from -pi up to just
// under 3*pi/2: (-1, -1) gives 5*pi/4, not -3*pi/4. f1 only takes the sine and cosine, for which a
// full turn makes no difference.
float fangle(const engine::Vec2& v) {
    if (v.x == 0 && v.y == 0) return 0;
    if (v.x == 0) return v.y > 0 ? static_cast<float>(M_PI / 2) : static_cast<float>(-M_PI / 2);
    if (v.y == 0 && v.x < 0) return static_cast<float>(-M_PI);
    float angle = std::atan(v.y / v.x);
    if (v.x < 0) angle = static_cast<float>(angle + M_PI);
    return angle;
}

// From (0, 0) to (10, 0) with d = 5 this gives (10, 5) and (10, -5). Two equal points count as
// angle 0, so the pair then lies straight above and below them.
void f1(const engine::Vec2& p1, const engine::Vec2& p2, float d, engine::Vec2* out1, engine::Vec2* out2) {
    const float l = (p2 - p1).length();
    const float angle = fangle(p2 - p1);
    const float c = std::cos(angle), s = std::sin(angle);
    // (l, ±d) about p1, turned by the segment's angle
    *out1 = engine::Vec2(p1.x + l * c - d * s, p1.y + l * s + d * c);
    *out2 = engine::Vec2(p1.x + l * c + d * s, p1.y + l * s - d * c);
}

float lagrange1(const engine::Vec2& p1, const engine::Vec2& p2, float x) {
    return (x - p2.x) / (p1.x - p2.x) * p1.y + (x - p1.x) / (p2.x - p1.x) * p2.y;
}

CCBlade* CCBlade::bladeWithMaximumPoint(int limit) {
    auto* blade = new CCBlade();
    if (!blade->initWithMaximumPoint(limit)) {
        delete blade;
        return nullptr;
    }
    return blade;
}

CCBlade* CCBlade::create(int limit) {
    CCBlade* blade = bladeWithMaximumPoint(limit);
    if (blade) blade->autorelease();
    return blade;
}

bool CCBlade::initWithMaximumPoint(int limit) {
    // Fewer than 2 points make no strip; the upper bound keeps the strip's
    // vertices within the renderer's 16-bit indices.
    if (limit < 2 || limit > kMaxLimit) return false;
    if (!init()) return false;
    maxPoints = static_cast<uint32_t>(limit);
    width = 5.0f;
    vertices.assign(2 * maxPoints + 5, engine::Vec2());
    texCoords.assign(2 * maxPoints + 5, engine::Vec2());
    // Set once here, since populateVertices leaves the tip's texture coordinate alone.
    texCoords[0] = engine::Vec2(0, 0.5f);
    willPop = false;
    path.reserve(maxPoints);
    popInterval = kFrame;
    popCarry = 0;
    scheduleUpdateWithPriority(0);
    program = engine::GLProgramCache::instance().programForKey(engine::kProgramPositionTexture);
    return true;
}

void CCBlade::setTexture(engine::Texture2D* t) { texture = t; }

void CCBlade::push(const engine::Vec2& point) {
    // Reset even when the point is then refused, so any push holds autoDim off until the next
    // draw.
    drawn = false;
    if (willPop) return;
    if (path.empty()) {
        path.push_back(point);
        return;
    }
    const engine::Vec2 head = path.front();
    const float d = (point - head).length();
    if (!std::isfinite(d)) return;  // a point at infinity (or NaN) cannot be drawn
    if (d < kFillStep) {
        path.insert(path.begin(), point);
        if (path.size() > maxPoints) path.pop_back();
    } else {
        // Points at most kFillStep apart from the head to the new point, the
        // newest first; only the newest maxPoints survive the trim below, so
        // only those are made (a far push would otherwise make millions).
        const double steps = std::floor(double(d) / kFillStep) + 1;
        const size_t made = static_cast<size_t>(std::min(steps, double(maxPoints)));
        const engine::Vec2 delta = (point - head) * static_cast<float>(1.0 / steps);
        std::vector<engine::Vec2> filler;
        filler.reserve(made);
        for (size_t k = 0; k < made; ++k) filler.push_back(head + delta * static_cast<float>(steps - double(k)));
        path.insert(path.begin(), filler.begin(), filler.end());
        if (path.size() > maxPoints) path.resize(maxPoints);
    }
    populateVertices();
}

void CCBlade::popup(int n) {
    // Counted down only while positive: a decrement past the smallest int
    // (a count of -2^31) would overflow.
    for (; n > 0 && !path.empty(); --n) path.pop_back();
    if (path.size() > 2) populateVertices();
}

// Lays out 2n - 2 vertices: the newest point, a pair around each inner point, then the oldest
// point. With 4 points and width 5 the pairs sit 5 and 3.75 to either side of path[1] and path[2],
// and the end is vertex 5. The taper depends on n, so a change in length means rebuilding every
// pair.
void CCBlade::populateVertices() {
    const size_t n = path.size();
    if (n < 2) return;
    vertices[0] = path[0];
    const float step = width / static_cast<float>(n);
    for (size_t i = 0; i + 2 < n; ++i) {
        const float h = width - static_cast<float>(i) * step;
        f1(path[i], path[i + 1], h, &vertices[2 * i + 1], &vertices[2 * i + 2]);
        texCoords[2 * i + 1] = engine::Vec2(0.5f, 1.0f);
        texCoords[2 * i + 2] = engine::Vec2(0.5f, 0.0f);
    }
    // Must follow the loop, which gave the first pair 0.5 as well.
    texCoords[1] = engine::Vec2(0.25f, 1.0f);
    texCoords[2] = engine::Vec2(0.25f, 0.0f);
    vertices[2 * n - 3] = path[n - 1];
    texCoords[2 * n - 3] = engine::Vec2(0.75f, 0.5f);
}

void CCBlade::clear() {
    willPop = false;
    path.clear();
    if (finished) removeFromParent(true);
}

void CCBlade::shift() {
    // Runs from the high end down so that each vertex is copied before it is overwritten.
    for (long k = 2 * static_cast<long>(maxPoints) - 1; k >= 5; k -= 2) {
        vertices[static_cast<size_t>(k)] = vertices[static_cast<size_t>(k - 2)];
        vertices[static_cast<size_t>(k - 1)] = vertices[static_cast<size_t>(k - 3)];
    }
}

void CCBlade::update(float dt) {
    const float acc = popCarry + dt;
    const float frames = std::ceil(acc / kFrame);
    // Part of a frame counts as a whole one, and the time taken in advance is carried as a
    // negative remainder. With dt = 0.02, 1.2 frames become 2 pops and about -0.0133 s is carried;
    // the next 0.02 then gives only 1 pop.
    const int k = static_cast<int>(frames * kFrame / popInterval);
    popCarry = acc - static_cast<float>(k) * popInterval;
    // Leaving the parent may drop the last reference: keep the blade until
    // the frame's pool drains.
    retain();
    for (int i = 0; i < k; ++i) {
        if ((willPop && !path.empty()) || (autoDim && drawn)) {
            popup(1);
            if (path.size() <= 2) {
                clear();
                if (finished) break;
            }
        }
    }
    autorelease();
}

void CCBlade::draw(engine::Renderer& renderer, const engine::AffineTransform& world) {
    const size_t n = path.size();
    if (n < 3) return;
    drawn = true;
    const size_t count = 2 * n - 2;
    drawVertices.resize(count);
    for (size_t i = 0; i < count; ++i) {
        engine::RenderVertex& v = drawVertices[i];
        v.position = world.apply(vertices[i]);
        v.texCoord = texCoords[i];
        v.color = engine::Color4B(255, 255, 255, 255);
    }
    // The strip as triangles: (i, i+1, i+2) for each vertex after the second.
    drawIndices.resize(3 * (count - 2));
    for (size_t i = 0; i + 2 < count; ++i) {
        drawIndices[3 * i] = static_cast<uint16_t>(i);
        drawIndices[3 * i + 1] = static_cast<uint16_t>(i + 1);
        drawIndices[3 * i + 2] = static_cast<uint16_t>(i + 2);
    }
    engine::TriangleCommand command;
    command.texture = engine::GLRenderer::handleOf(texture.get());
    command.program = engine::GLRenderer::handleOf(program.get());
    // This blend expects texture colours already multiplied by their alpha.
    command.blend = {1, 0x0303};  // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
    command.vertices = drawVertices.data();
    command.vertexCount = count;
    command.indices = drawIndices.data();
    command.triangleCount = count - 2;
    renderer.submitTriangles(command);
}

}  // namespace varn
