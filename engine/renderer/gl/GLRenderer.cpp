#include "engine/renderer/gl/GLRenderer.h"

#include <cstddef>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/GLState.h"
#include "engine/textures/Texture2D.h"

namespace engine {

namespace {

GLRenderer* g_current = nullptr;

// Indices are 16 bits: one draw holds at most this many quads.
constexpr size_t kMaxQuadsPerDraw = 65536 / 4;

}  // namespace

GLRenderer::GLRenderer(GLContext* context) : context_(context) {
    g_current = this;
    quadIndices_.resize(kMaxQuadsPerDraw * 6);
    for (size_t q = 0; q < kMaxQuadsPerDraw; ++q) {
        // bottom-left, bottom-right, top-left, top-right → two triangles
        uint16_t base = uint16_t(q * 4);
        uint16_t* i = &quadIndices_[q * 6];
        i[0] = base; i[1] = uint16_t(base + 1); i[2] = uint16_t(base + 2);
        i[3] = uint16_t(base + 3); i[4] = uint16_t(base + 2); i[5] = uint16_t(base + 1);
    }
    glDrawsSeen_ = glstate::drawCalls();
}

GLRenderer::~GLRenderer() {
    if (g_current == this) g_current = nullptr;
}

GLRenderer* GLRenderer::current() { return g_current; }

void GLRenderer::onBeginFrame() {
    if (!GLContext::current()) return;
    context_->bindFrameFramebuffer();
    const Rect& vp = viewport();
    if (vp.size.width > 0 && vp.size.height > 0)
        glViewport(GLint(vp.origin.x), GLint(vp.origin.y), GLsizei(vp.size.width), GLsizei(vp.size.height));
    const Color4F& c = clearColor();
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDrawsSeen_ = glstate::drawCalls();
}

void GLRenderer::onEndFrame() {
    countGLDraws();
    // Presenting is the view's job (View::swapBuffers).
}

void GLRenderer::setProjection2D(Size designSize, const Rect& vp) {
    Renderer::setProjection2D(designSize, vp);
    if (designSize.width <= 0 || designSize.height <= 0) return;
    glstate::setProjection(GLMat4::ortho(0, designSize.width, 0, designSize.height));
    if (GLContext::current() && vp.size.width > 0 && vp.size.height > 0)
        glViewport(GLint(vp.origin.x), GLint(vp.origin.y), GLsizei(vp.size.width), GLsizei(vp.size.height));
}

void GLRenderer::countGLDraws() {
    unsigned now = glstate::drawCalls();
    addDrawCalls(now - glDrawsSeen_);
    glDrawsSeen_ = now;
}

void GLRenderer::drawIndexed(RenderHandle textureHandle, RenderHandle programHandle, BlendFunc blend,
                             const RenderVertex* vertices, const uint16_t* indices, size_t indexCount) {
    if (!GLContext::current() || !vertices || indexCount == 0) return;
    auto* program = reinterpret_cast<GLProgram*>(programHandle);
    if (!program) program = GLProgramCache::instance().programForKey(kProgramPositionTextureColorAdditive);
    if (!program || !program->isLinked()) return;
    auto* texture = reinterpret_cast<Texture2D*>(textureHandle);
    program->use();
    program->setUniformsForBuiltins();
    glstate::bindTexture2D(texture ? texture->name() : 0);
    glstate::blendFunc(blend);
    glstate::enableVertexAttribs(kVertexAttribFlagPosColorTex | kVertexAttribFlagAdditiveColor);
    const GLsizei stride = sizeof(RenderVertex);
    const char* base = reinterpret_cast<const char*>(vertices);
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(RenderVertex, position));
    glVertexAttribPointer(kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(RenderVertex, texCoord));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(RenderVertex, color));
    glVertexAttribPointer(kVertexAttribAdditiveColor, 4, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(RenderVertex, additive));
    glDrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    glstate::addDrawCalls(1);
}

void GLRenderer::submitQuads(const QuadCommand& command) {
    size_t done = 0;
    while (done < command.quadCount) {
        size_t n = command.quadCount - done;
        if (n > kMaxQuadsPerDraw) n = kMaxQuadsPerDraw;
        drawIndexed(command.texture, command.program, command.blend, command.vertices + done * 4,
                    quadIndices_.data(), n * 6);
        done += n;
    }
    countGLDraws();
}

void GLRenderer::submitTriangles(const TriangleCommand& command) {
    if (command.vertexCount > 65536) {
        log("GLRenderer: %zu vertices do not fit 16-bit indices", command.vertexCount);
        return;
    }
    drawIndexed(command.texture, command.program, command.blend, command.vertices, command.indices,
                command.triangleCount * 3);
    countGLDraws();
}

void GLRenderer::submitCustom(const CustomCommand& command) {
    if (command.draw) command.draw(command.world);
    countGLDraws();
}

bool readBoundFramebuffer(int x, int y, int width, int height, std::vector<uint8_t>* out) {
    if (!GLContext::current() || width <= 0 || height <= 0) return false;
    out->assign(size_t(width) * size_t(height) * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out->data());
    return glGetError() == GL_NO_ERROR;
}

bool GLRenderer::readFramePixels(int x, int y, int width, int height, std::vector<uint8_t>* out) const {
    if (!GLContext::current()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, context_->frameFramebuffer());
    return readBoundFramebuffer(x, y, width, height, out);
}

}  // namespace engine
