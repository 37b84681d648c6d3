#pragma once
// A swipe trail. The owner pushes touch positions as the finger moves; the
// blade draws one textured triangle strip pointed at the newest point,
// widest just behind it and tapering to the oldest. When told to retract
// (reset, dim(true)), or with autoDim once it has been drawn and no point
// came since, it shortens from its old end by one point per 1/60 s until
// at most 2 points remain, then empties; after finish() that also removes
// it from its parent.
//
// Limits: a blade keeps between 2 and kMaxLimit points; any other limit is
// refused (bladeWithMaximumPoint gives null).
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {
class GLProgram;
class Texture2D;
}

namespace varn {

class CCBlade : public engine::Node {
public:
    static constexpr int kMaxLimit = 16384;

    // Owned by the caller (one reference, not autoreleased); null for a
    // refused limit.
    static CCBlade* bladeWithMaximumPoint(int limit);
    // The same, autoreleased (for scripts).
    static CCBlade* create(int limit);
    bool initWithMaximumPoint(int limit);

    void push(const engine::Vec2& point);
    void popup(int n);
    void populateVertices();
    void reset() { willPop = true; }
    void dim(bool on) { willPop = on; }
    void finish() { finished = true; }
    void clear();
    void set_width(float w) { width = w; }
    void shift();

    void setTexture(engine::Texture2D* texture);
    engine::Texture2D* getTexture() const { return texture.get(); }
    void setAutoDim(bool on) { autoDim = on; }
    bool isAutoDim() const { return autoDim; }

    void update(float dt) override;
    void draw(engine::Renderer& renderer, const engine::AffineTransform& world) override;

    // --- state, as tests and tools read it -------------------------------------
    const std::vector<engine::Vec2>& getPath() const { return path; }
    const std::vector<engine::Vec2>& getVertices() const { return vertices; }
    const std::vector<engine::Vec2>& getTexCoords() const { return texCoords; }
    // Vertices of the strip as it is drawn (2n − 2 for n points).
    size_t stripVertexCount() const { return path.size() >= 2 ? 2 * path.size() - 2 : 0; }
    bool isRetracting() const { return willPop; }
    bool isDrawn() const { return drawn; }
    float getPopCarry() const { return popCarry; }
    float getWidth() const { return width; }
    uint32_t getMaxPoints() const { return maxPoints; }

protected:
    CCBlade() = default;
    ~CCBlade() override = default;

private:
    uint32_t maxPoints = 0;
    engine::RefPtr<engine::Texture2D> texture;
    float width = 5.0f;
    bool autoDim = false;
    std::vector<engine::Vec2> path;  // newest first
    std::vector<engine::Vec2> vertices;
    std::vector<engine::Vec2> texCoords;
    bool willPop = false;
    bool finished = false;
    bool drawn = false;
    float popCarry = 0;
    float popInterval = 1.0f / 60;
    engine::RefPtr<engine::GLProgram> program;  // "ShaderPositionTexture"
    // What draw hands the renderer (kept so a frame allocates nothing).
    std::vector<engine::RenderVertex> drawVertices;
    std::vector<uint16_t> drawIndices;
};

void CCPointSet(engine::Vec2* point, float x, float y);
// Direction of v in radians.
float fangle(const engine::Vec2& v);
// The two points at p2 ± d along the left normal of p1→p2 (out1 on the left).
void f1(const engine::Vec2& p1, const engine::Vec2& p2, float d, engine::Vec2* out1, engine::Vec2* out2);
// The straight line through p1 and p2 evaluated at x.
float lagrange1(const engine::Vec2& p1, const engine::Vec2& p2, float x);

}  // namespace varn
