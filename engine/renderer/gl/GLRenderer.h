#pragma once
// The OpenGL ES 2.0 backend of the engine's Renderer. Consecutive quads and
// triangles that share texture, program and blend function are drawn in one
// call (BatchingRenderer; Renderer.h has the rules), from a vertex buffer
// object streamed once per batch and an index buffer (a fixed one for
// batches of quads alone, streamed when triangles join). The draw-call counter counts the
// GL draws really issued, custom commands' included.
//
// Handles on this backend: a texture handle is the address of a Texture2D
// (`Texture2D::renderHandle`), a program handle the address of a GLProgram;
// both stay valid across a re-created GL context, when the GL names behind
// them change. Program 0 is the sprite program: texture × colour, and for
// the batches with additive colours the program that adds them too.
#include <vector>

#include "engine/renderer/BatchingRenderer.h"
#include "engine/renderer/gl/GL.h"

namespace engine {

class GLContext;
class GLProgram;
class Texture2D;

class GLRenderer : public BatchingRenderer {
public:
    explicit GLRenderer(GLContext* context);
    ~GLRenderer() override;

    static RenderHandle handleOf(const Texture2D* texture) { return reinterpret_cast<RenderHandle>(texture); }
    static RenderHandle handleOf(const GLProgram* program) { return reinterpret_cast<RenderHandle>(program); }
    // The renderer most recently made (render textures draw through it).
    static GLRenderer* current();
    // Draws what the current renderer has batched (see Renderer.h: before
    // GL calls made outside a command).
    static void flushCurrent();

    void setProjection2D(Size designSize, const Rect& viewport) override;
    // What the projection in use shows (render textures push their own).
    bool visibleArea(Rect* area) const override;

    GLContext* context() const { return context_; }
    // Reads the frame's pixels (RGBA, rows bottom to top) in frame pixels.
    bool readFramePixels(int x, int y, int width, int height, std::vector<uint8_t>* out) const;

protected:
    void onBeginFrame() override;
    void onEndFrame() override;
    BatchState resolveState(RenderHandle texture, RenderHandle program, BlendFunc blend) override;
    bool drawsAlone(const BatchState& state) const override;
    void drawBatch(const BatchState& state, const RenderVertex* vertices, const Color4F* additive,
                   size_t vertexCount, const uint16_t* indices, size_t indexCount) override;
    void afterDraws() override { countGLDraws(); }

private:
    void countGLDraws();
    bool ensureBuffers();
    static bool areaOfProjection(Rect* area);

    GLContext* context_;
    unsigned glDrawsSeen_ = 0;
    GLuint vertexBuffer_ = 0, indexBuffer_ = 0, quadIndexBuffer_ = 0, additiveBuffer_ = 0;
    uint64_t bufferGeneration_ = 0;  // the GL context the buffers belong to
    GLProgram* spriteProgram_ = nullptr;  // held by the program cache
    GLProgram* spriteAdditiveProgram_ = nullptr;
    uint64_t spriteProgramSerial_ = 0;
    mutable Rect area_;  // visible area of the projection with this serial
    mutable bool hasArea_ = false;
    mutable uint64_t areaSerial_ = 0;
};

// Reads RGBA pixels of the framebuffer bound now (rows bottom to top).
bool readBoundFramebuffer(int x, int y, int width, int height, std::vector<uint8_t>* out);

}  // namespace engine
