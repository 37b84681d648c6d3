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
// Batching (the GL renderer, through BatchingRenderer): submits are not
// drawn one by one. Quads and triangles are collected in submit order and
// consecutive commands are merged into one draw call when they share
//   - the texture,
//   - the program (0, the sprite program, is one program),
//   - the blend function,
// and the merged geometry still fits 16-bit indices (65,536 vertices).
// Sprites with and without an additive colour merge: a batch of the sprite
// program draws with the plain texture × colour program unless one of its
// quads has an additive colour, and only then carries the additive colours
// (a stream beside the vertices) and draws with the additive program.
// The batch in progress ends, and is drawn, before
//   - a command whose state differs from it;
//   - a CustomCommand (what was batched is drawn, then the callback runs;
//     commands submitted inside a callback are drawn at once, so the
//     callback's own GL state applies to them);
//   - a command whose program has uniforms of its own (anything besides the
//     built-in u_MVPMatrix and u_texture): it is drawn alone, at once, with
//     the uniform values set before it was submitted;
//   - anything that changes GL state outside a command: a projection
//     change, a render texture's begin or end, a texture upload or
//     deletion, a program's deletion, a pixel read, the
//     primitive drawing helpers. Code of its own that calls GL directly
//     while a frame is drawn calls flush() first (or draws in a
//     CustomCommand).
// Commands submitted outside a frame are drawn at once. The vertices and
// indices a command points to are copied when it is submitted; the caller
// may reuse them as soon as the submit returns.
//
// Culling: a quad whose bounding box lies wholly outside the visible area
// (what the current projection shows) is left out, as is a triangle
// command whose vertices all lie outside it. Nodes still run their
// transforms; only the drawing is skipped. setCullingEnabled(false) turns
// it off (captures that need everything).
//
// Draw calls: a backend reports every draw it really issues through
// addDrawCalls(), so a batching backend counts merged submits once. The
// count of the frame in progress is drawCalls(); the count of the last
// finished frame is lastFrameDrawCalls(). lastFrameStats() adds the
// submitted commands, the batches drawn and the culled primitives.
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

// One corner of a quad or triangle (20 bytes). `color` multiplies the
// texel (with the node's opacity in alpha).
struct RenderVertex {
    Vec2 position;      // world coordinates
    Vec2 texCoord;      // 0 … 1
    Color4B color;
};

// `quadCount` quads of 4 vertices each, in the order
// bottom-left, bottom-right, top-left, top-right.
//
// `additive`, when given, holds one additive colour per quad (each channel
// in -1 … 1 of full scale), added after the multiply in proportion to the
// texel's coverage; null means zero for every quad. The sprite program and
// programs reading the a_addColor attribute take it; other programs ignore
// it.
struct QuadCommand {
    RenderHandle texture = 0;
    RenderHandle program = 0;
    BlendFunc blend;
    const RenderVertex* vertices = nullptr;
    size_t quadCount = 0;
    const Color4F* additive = nullptr;
};

// Whether an additive colour changes anything.
inline bool isAdditive(const Color4F& c) { return c.r != 0 || c.g != 0 || c.b != 0 || c.a != 0; }

// Indexed triangles (trails, meshes). `indices` holds 3 × triangleCount entries.
struct TriangleCommand {
    RenderHandle texture = 0;
    RenderHandle program = 0;
    BlendFunc blend;
    const RenderVertex* vertices = nullptr;
    size_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    size_t triangleCount = 0;
    // A box holding every vertex, when the submitter has one at hand (it
    // may be larger than the vertices' own): culling tests it instead of
    // going through the vertices.
    bool hasBounds = false;
    Vec2 boundsMin, boundsMax;
};

// Backend-specific drawing done by the node itself (render targets, screen
// captures): the backend flushes what it batched, then runs `draw` at this
// point of the frame. The NullRenderer counts each submit as one draw call;
// the GL backend counts the draws the callback issues.
struct CustomCommand {
    std::function<void(const AffineTransform& world)> draw;
    AffineTransform world;
};

// Per-frame figures of a renderer.
struct RenderStats {
    unsigned drawCalls = 0;  // real draw calls (GL draws on the GL backend)
    unsigned commands = 0;   // quad, triangle and custom commands submitted
    unsigned batches = 0;    // merged draws of quads and triangles
    unsigned culled = 0;     // quads and triangle commands left out as outside the visible area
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

    // Draws what was batched so far (nothing on backends that do not batch).
    virtual void flush() {}

    // Merging of consecutive commands (on by default). Off, every quad or
    // triangle command is its own draw, as the pixel tests compare.
    void setBatchingEnabled(bool on);
    bool isBatchingEnabled() const { return batching_; }
    // Leaving out what lies outside the visible area (on by default; only
    // batching backends cull).
    void setCullingEnabled(bool on) { culling_ = on; }
    bool isCullingEnabled() const { return culling_; }

    void addDrawCalls(unsigned count) { drawCalls_ += count; }
    unsigned drawCalls() const { return drawCalls_; }
    unsigned lastFrameDrawCalls() const { return lastFrameDrawCalls_; }
    uint64_t framesDrawn() const { return framesDrawn_; }
    // The figures of the last finished frame (draw calls included).
    const RenderStats& lastFrameStats() const { return lastFrameStats_; }

    // What is submitted between these two is drawn but left out of the
    // frame's figures (the statistics overlay must not count itself).
    void beginUncounted();
    void endUncounted();

protected:
    virtual void onBeginFrame() {}
    virtual void onEndFrame() {}
    // The frame in progress (draw calls are counted apart, in drawCalls()).
    RenderStats& frameStats() { return frameStats_; }

private:
    Color4F clearColor_{0, 0, 0, 1};
    Size projectionSize_;
    Rect viewport_;
    unsigned drawCalls_ = 0;
    unsigned lastFrameDrawCalls_ = 0;
    uint64_t framesDrawn_ = 0;
    RenderStats frameStats_;
    RenderStats lastFrameStats_;
    unsigned countedDrawCalls_ = 0;  // beginUncounted's snapshot
    RenderStats countedStats_;
    bool inFrame_ = false;
    bool batching_ = true;
    bool culling_ = true;
};

}  // namespace engine
