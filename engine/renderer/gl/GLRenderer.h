#pragma once
// The OpenGL ES 2.0 backend of the engine's Renderer. Each submit is one
// draw call (only a sprite batch node merges sprites into one submit), so
// the draw-call counter shows what batching saves.
//
// Handles on this backend: a texture handle is the address of a Texture2D
// (`Texture2D::renderHandle`), a program handle the address of a GLProgram;
// both stay valid across a re-created GL context, when the GL names behind
// them change. Program 0 is the sprite program (tint plus additive colour).
#include <vector>

#include "engine/renderer/Renderer.h"
#include "engine/renderer/gl/GL.h"

namespace engine {

class GLContext;
class GLProgram;
class Texture2D;

class GLRenderer : public Renderer {
public:
    explicit GLRenderer(GLContext* context);
    ~GLRenderer() override;

    static RenderHandle handleOf(const Texture2D* texture) { return reinterpret_cast<RenderHandle>(texture); }
    static RenderHandle handleOf(const GLProgram* program) { return reinterpret_cast<RenderHandle>(program); }
    // The renderer most recently made (render textures draw through it).
    static GLRenderer* current();

    void submitQuads(const QuadCommand& command) override;
    void submitTriangles(const TriangleCommand& command) override;
    void submitCustom(const CustomCommand& command) override;
    void setProjection2D(Size designSize, const Rect& viewport) override;

    GLContext* context() const { return context_; }
    // Reads the frame's pixels (RGBA, rows bottom to top) in frame pixels.
    bool readFramePixels(int x, int y, int width, int height, std::vector<uint8_t>* out) const;

protected:
    void onBeginFrame() override;
    void onEndFrame() override;

private:
    void drawIndexed(RenderHandle texture, RenderHandle program, BlendFunc blend, const RenderVertex* vertices,
                     const uint16_t* indices, size_t indexCount);
    void countGLDraws();

    GLContext* context_;
    std::vector<uint16_t> quadIndices_;
    unsigned glDrawsSeen_ = 0;
};

// Reads RGBA pixels of the framebuffer bound now (rows bottom to top).
bool readBoundFramebuffer(int x, int y, int width, int height, std::vector<uint8_t>* out);

}  // namespace engine
