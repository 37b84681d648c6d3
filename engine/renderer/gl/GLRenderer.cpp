/*
 * Turns the batches handed over by the base renderer into GL draws: resolveState maps opaque
 * texture and program handles to a BatchState, drawsAlone tells which states must not be merged,
 * and drawBatch uploads the data and issues one indexed draw. Pending batches depend on the
 * projection, viewport and framebuffer in force, so the methods that change these flush first.
 * Buffers are remade on first use in a new context generation, and frame draw counts come from the
 * counter in glstate, which other code can also raise.
 */
#include "engine/renderer/gl/GLRenderer.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/GLState.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

namespace {

GLRenderer* g_current = nullptr;

}  // namespace

GLRenderer::GLRenderer(GLContext* context) : context_(context) {
    g_current = this;
    glDrawsSeen_ = glstate::drawCalls();
}

GLRenderer::~GLRenderer() {
    if (g_current == this) g_current = nullptr;
    if (GLContext::current() && bufferGeneration_ == GLContext::generation()) {
        if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
        if (quadIndexBuffer_) glDeleteBuffers(1, &quadIndexBuffer_);
        if (additiveBuffer_) glDeleteBuffers(1, &additiveBuffer_);
    }
}

GLRenderer* GLRenderer::current() { return g_current; }

void GLRenderer::flushCurrent() {
    if (g_current) g_current->flush();
}

void GLRenderer::onBeginFrame() {
    // Leftover batches go to the framebuffer still bound, before the frame's own is bound and
    // cleared.
    flush();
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
    flush();
    countGLDraws();
    // What the frame's draws left (a blend function a script set that GL
    // refuses, say) is reported here, not by the next texture upload.
    glstate::takeErrors("while drawing the frame");
    // Presenting is the view's job (View::swapBuffers).
}

void GLRenderer::setProjection2D(Size designSize, const Rect& vp) {
    // drawBatch reads the projection when it draws, so pending batches must go out under the old
    // one.
    flush();
    Renderer::setProjection2D(designSize, vp);
    if (designSize.width <= 0 || designSize.height <= 0) return;
    glstate::setProjection(GLMat4::ortho(0, designSize.width, 0, designSize.height));
    if (GLContext::current() && vp.size.width > 0 && vp.size.height > 0)
        glViewport(GLint(vp.origin.x), GLint(vp.origin.y), GLsizei(vp.size.width), GLsizei(vp.size.height));
}

// Recomputed when the projection's serial moves. On false the rectangle is not meaningful and
// nothing may be culled by it.
bool GLRenderer::visibleArea(Rect* area) const {
    if (areaSerial_ != glstate::projectionSerial()) {
        areaSerial_ = glstate::projectionSerial();
        hasArea_ = areaOfProjection(&area_);
    }
    *area = area_;
    return hasArea_;
}

bool GLRenderer::areaOfProjection(Rect* area) {
    // World → clip space is x' = m0 x + m4 y + m12, y' = m1 x + m5 y + m13
    // for the engine's 2D projections; the visible area is the preimage of
    // clip space's [-1, 1] square. Anything else (a perspective) culls nothing.
    const float* m = glstate::projection().m;
    if (m[3] != 0 || m[7] != 0 || m[15] != 1) return false;
    // A determinant near zero means the projection flattens the plane, so no usable inverse
    // exists. An 800 x 600 ortho gives (2 / 800) * (2 / 600), about 8.3e-6, far above the limit.
    const float det = m[0] * m[5] - m[4] * m[1];
    if (!std::isfinite(det) || std::fabs(det) < 1e-20f) return false;
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    // Bit 0 of `corner` picks the right edge, bit 1 the top. For an 800 x 600 ortho, corner 3 has
    // dx = dy = 2 and lands on (800, 600), corner 0 on (0, 0). A rotated projection yields the box
    // around the four points.
    for (int corner = 0; corner < 4; ++corner) {
        const float cx = (corner & 1) ? 1.f : -1.f, cy = (corner & 2) ? 1.f : -1.f;
        const float dx = cx - m[12], dy = cy - m[13];
        const float x = (m[5] * dx - m[4] * dy) / det;
        const float y = (m[0] * dy - m[1] * dx) / det;
        minX = std::fmin(minX, x);
        maxX = std::fmax(maxX, x);
        minY = std::fmin(minY, y);
        maxY = std::fmax(maxY, y);
    }
    // fmin and fmax skip NaN, so if each corner came out NaN the bounds are still infinite and are
    // rejected here.
    if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minY) || !std::isfinite(maxY)) return false;
    *area = Rect(minX, minY, maxX - minX, maxY - minY);
    return true;
}

void GLRenderer::countGLDraws() {
    unsigned now = glstate::drawCalls();
    // Adds what happened since the last count, so repeated calls do not count twice: 40 seen and
    // 47 now adds 7.
    addDrawCalls(now - glDrawsSeen_);
    glDrawsSeen_ = now;
}

// A null program handle stands for the built-in sprite programs, one for plain and one for
// additive colour. A custom program that reads a_addColor fills both roles; otherwise
// additiveProgram stays 0.
BatchingRenderer::BatchState GLRenderer::resolveState(RenderHandle textureHandle, RenderHandle programHandle,
                                                      BlendFunc blend) {
    auto* texture = reinterpret_cast<Texture2D*>(textureHandle);
    auto* program = reinterpret_cast<GLProgram*>(programHandle);
    GLProgram* additiveProgram = nullptr;
    if (!program) {
        // The cache holds the sprite programs while its serial stays.
        const GLProgramCache& cache = GLProgramCache::instance();
        if (spriteProgramSerial_ != cache.serial()) {
            spriteProgram_ = cache.programForKey(kProgramPositionTextureColor);
            spriteAdditiveProgram_ = cache.programForKey(kProgramPositionTextureColorAdditive);
            spriteProgramSerial_ = cache.serial();
        }
        program = spriteProgram_;
        additiveProgram = spriteAdditiveProgram_;
    } else if (program->readsAdditiveColor()) {
        additiveProgram = program;
    }
    BatchState state;
    state.texture = texture ? texture->name() : 0;
    state.program = reinterpret_cast<uintptr_t>(program);
    state.additiveProgram = reinterpret_cast<uintptr_t>(additiveProgram);
    state.blend = blend;
    return state;
}

// Own uniform values live in the program, so a batch held back would be drawn with values set for
// a later command.
bool GLRenderer::drawsAlone(const BatchState& state) const {
    auto* program = reinterpret_cast<const GLProgram*>(state.program);
    return program && program->hasOwnUniforms();
}

bool GLRenderer::ensureBuffers() {
    if (vertexBuffer_ && bufferGeneration_ == GLContext::generation()) return true;
    // A new context: the old buffers died with the old one.
    vertexBuffer_ = indexBuffer_ = quadIndexBuffer_ = additiveBuffer_ = 0;
    glGenBuffers(1, &vertexBuffer_);
    glGenBuffers(1, &indexBuffer_);
    glGenBuffers(1, &quadIndexBuffer_);
    glGenBuffers(1, &additiveBuffer_);
    bufferGeneration_ = GLContext::generation();
    if (!vertexBuffer_ || !indexBuffer_ || !quadIndexBuffer_ || !additiveBuffer_) return false;
    // The indices of a batch of quads alone never change: uploaded once.
    std::vector<uint16_t> quads(kMaxBatchVertices / 4 * 6);
    for (size_t q = 0; q < kMaxBatchVertices / 4; ++q) {
        // Corners run in a zigzag, 1 and 2 being the shared diagonal: quad 2 has base 8 and gives
        // 8, 9, 10 and 11, 10, 9. The base must fit in 16 bits, which limits kMaxBatchVertices to
        // 65536.
        uint16_t base = uint16_t(q * 4);
        uint16_t* i = &quads[q * 6];
        i[0] = base; i[1] = uint16_t(base + 1); i[2] = uint16_t(base + 2);
        i[3] = uint16_t(base + 3); i[4] = uint16_t(base + 2); i[5] = uint16_t(base + 1);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quads.size() * sizeof(uint16_t)), quads.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return true;
}

// Null `indices` means the vertices are quads in order, drawn with the shared index buffer: 8
// vertices go with an indexCount of 12. Non-null `additive` holds one colour per vertex and
// selects the additive program.
void GLRenderer::drawBatch(const BatchState& state, const RenderVertex* vertices, const Color4F* additive,
                           size_t vertexCount, const uint16_t* indices, size_t indexCount) {
    if (!GLContext::current()) return;
    // A program is destroyed only after the batches using it were drawn
    // (its destructor flushes), so the pointer is alive here.
    auto* program = reinterpret_cast<GLProgram*>(additive ? state.additiveProgram : state.program);
    if (!program || !program->isLinked() || !ensureBuffers()) return;
    // Needed although the next call can do it too: setUniformsForBuiltins returns early when the
    // matrix is unchanged.
    program->use();
    program->setUniformsForBuiltins();
    glstate::bindTexture2D(GLuint(state.texture));
    glstate::blendFunc(state.blend);
    glstate::enableVertexAttribs(kVertexAttribFlagPosColorTex | (additive ? uint32_t(kVertexAttribFlagAdditiveColor) : 0u));
    auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    if (additive) {
        glBindBuffer(GL_ARRAY_BUFFER, additiveBuffer_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * sizeof(Color4F)), additive, GL_STREAM_DRAW);
        // The attribute remembers the buffer bound at this call, so binding vertexBuffer_
        // afterwards does not disturb it.
        glVertexAttribPointer(kVertexAttribAdditiveColor, 4, GL_FLOAT, GL_FALSE, sizeof(Color4F), offset(0));
    } else {
        // A program of its own reading a_addColor sees zero, not the
        // attribute's default (0, 0, 0, 1).
        glVertexAttrib4f(kVertexAttribAdditiveColor, 0, 0, 0, 0);
    }
    // Each batch gets fresh storage (the driver may still be reading the last).
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount * sizeof(RenderVertex)), vertices, GL_STREAM_DRAW);
    if (indices) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexCount * sizeof(uint16_t)), indices, GL_STREAM_DRAW);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
    }
    const GLsizei stride = sizeof(RenderVertex);
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(RenderVertex, position)));
    glVertexAttribPointer(kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(RenderVertex, texCoord)));
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(offsetof(RenderVertex, color)));
    glDrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, nullptr);
    glstate::addDrawCalls(1);
    // Code drawing from client-side arrays expects no buffer bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Fills `out` with width * height * 4 bytes of RGBA, bottom row first as GL delivers them; 100 x
// 50 gives 20000. The early return leaves `out` untouched, while a failed read leaves it resized.
bool readBoundFramebuffer(int x, int y, int width, int height, std::vector<uint8_t>* out) {
    GLRenderer::flushCurrent();
    if (!GLContext::current() || width <= 0 || height <= 0) return false;
    // Clears older errors, so that glGetError below speaks for this read.
    glstate::takeErrors("left before reading pixels back");
    out->assign(size_t(width) * size_t(height) * 4, 0);
    // Rows are packed without padding; an alignment of 8 would stretch a row of 3 pixels from 12
    // bytes to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out->data());
    return glGetError() == GL_NO_ERROR;
}

bool GLRenderer::readFramePixels(int x, int y, int width, int height, std::vector<uint8_t>* out) const {
    // Must come before the bind, since pending batches belong to the framebuffer bound until now.
    // The frame's framebuffer stays bound afterwards.
    GLRenderer::flushCurrent();
    if (!GLContext::current()) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, context_->frameFramebuffer());
    return readBoundFramebuffer(x, y, width, height, out);
}

}  // namespace engine
