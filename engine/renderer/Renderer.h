#pragma once
// The drawing interface the director and the nodes draw through.
//
// A frame is   beginFrame()  → any number of submit*() calls in painter's
// order (the scene's visit order) → endFrame().
// Geometry arrives already transformed into world coordinates (design
// resolution units, origin bottom-left); the backend applies the 2D
// projection set by setProjection2D. Backends live beside this file: the
// NullRenderer (counts, draws nothing) for tests and headless runs, the GL
// renderer for the device and the demo.
//
// Draw calls: a backend reports every draw it really issues through
// addDrawCalls(), so a batching backend counts merged submits once. The
// count of the frame in progress is drawCalls(); the count of the last
// finished frame is lastFrameDrawCalls().
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/base/Geometry.h"

namespace engine {

// Backend handle of a texture or a shader program (the GL object name on
// the GL backend). 0 means none: untextured, or the backend's default program.
using RenderHandle = uintptr_t;

struct BlendFunc {
    // GL blend factor enums (GL_ONE = 1, GL_ONE_MINUS_SRC_ALPHA = 0x0303 ...).
    unsigned src = 1;
    unsigned dst = 0x0303;
    bool operator==(BlendFunc o) const { return src == o.src && dst == o.dst; }
    bool operator!=(BlendFunc o) const { return !(*this == o); }
    static constexpr BlendFunc alphaPremultiplied() { return {1, 0x0303}; }
    static constexpr BlendFunc alphaNonPremultiplied() { return {0x0302, 0x0303}; }
    static constexpr BlendFunc additive() { return {0x0302, 1}; }
};

// One corner of a quad or triangle. `color` multiplies the texel (with the
// node's opacity in alpha); `additive` is added after the multiply (the
// sprite's per-vertex additive colour, each channel in -1 … 1 of full scale).
struct RenderVertex {
    Vec2 position;      // world coordinates
    Vec2 texCoord;      // 0 … 1
    Color4B color;
    Color4F additive{0, 0, 0, 0};
};

// `quadCount` quads of 4 vertices each, in the order
// bottom-left, bottom-right, top-left, top-right.
struct QuadCommand {
    RenderHandle texture = 0;
    RenderHandle program = 0;
    BlendFunc blend;
    const RenderVertex* vertices = nullptr;
    size_t quadCount = 0;
};

// Indexed triangles (trails, meshes). `indices` holds 3 × triangleCount entries.
struct TriangleCommand {
    RenderHandle texture = 0;
    RenderHandle program = 0;
    BlendFunc blend;
    const RenderVertex* vertices = nullptr;
    size_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    size_t triangleCount = 0;
};

// Backend-specific drawing done by the node itself (render targets, screen
// captures): the backend flushes what it batched, then runs `draw` at this
// point of the frame. The NullRenderer counts each submit as one draw call;
// the GL backend counts the draws the callback issues.
struct CustomCommand {
    std::function<void(const AffineTransform& world)> draw;
    AffineTransform world;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // Starts a frame: the draw-call count of the new frame starts at 0 and
    // the backend clears to the clear colour.
    void beginFrame();
    // Ends the frame: the backend flushes; the frame's count becomes
    // lastFrameDrawCalls().
    void endFrame();
    bool inFrame() const { return inFrame_; }

    virtual void submitQuads(const QuadCommand& command) = 0;
    virtual void submitTriangles(const TriangleCommand& command) = 0;
    virtual void submitCustom(const CustomCommand& command) = 0;

    // The 2D projection: world coordinates 0 … designSize map onto the
    // viewport (in frame pixels, origin bottom-left).
    virtual void setProjection2D(Size designSize, const Rect& viewport);
    Size projectionSize() const { return projectionSize_; }
    const Rect& viewport() const { return viewport_; }

    void setClearColor(const Color4F& color) { clearColor_ = color; }
    const Color4F& clearColor() const { return clearColor_; }

    void addDrawCalls(unsigned count) { drawCalls_ += count; }
    unsigned drawCalls() const { return drawCalls_; }
    unsigned lastFrameDrawCalls() const { return lastFrameDrawCalls_; }
    uint64_t framesDrawn() const { return framesDrawn_; }

protected:
    virtual void onBeginFrame() {}
    virtual void onEndFrame() {}

private:
    Color4F clearColor_{0, 0, 0, 1};
    Size projectionSize_;
    Rect viewport_;
    unsigned drawCalls_ = 0;
    unsigned lastFrameDrawCalls_ = 0;
    uint64_t framesDrawn_ = 0;
    bool inFrame_ = false;
};

}  // namespace engine
