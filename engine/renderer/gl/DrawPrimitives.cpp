/*
 * Draws filled rectangles, lines and outlines directly with GL, outside the batching. Each shape
 * lays out its corners on the stack and hands them to drawVertices(), which flushes the renderer,
 * sets up the shared program and state, and draws at once. Without a current GL context nothing
 * happens.
 */
#include "engine/renderer/gl/DrawPrimitives.h"

#include <cmath>

#include "engine/base/Ref.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/renderer/gl/GLState.h"

namespace engine {
namespace primitives {

namespace {

GLProgram* g_program = nullptr;  // owned by the program cache

// Callers pass at most four points, which is what the colour array has room for.
void drawVertices(GLenum mode, const Vec2* points, int count, const Color4F& color) {
    if (!GLContext::current()) return;
    // Drawn at once, after what the renderer batched.
    GLRenderer::flushCurrent();
    // The program is fetched on the first draw if initPrimitives() has not run yet. If it is
    // absent or not linked, the shape is skipped, though the batch has already been flushed.
    if (!g_program) initPrimitives();
    if (!g_program || !g_program->isLinked()) return;
    // Premultiplied, as the engine blends.
    auto byte = [](float v) { return GLubyte(std::fmin(1.f, std::fmax(0.f, v)) * 255 + 0.5f); };
    float a = std::fmin(1.f, std::fmax(0.f, color.a));
    // Colour (1, 0.5, 0, 0.5) becomes the bytes 128, 64, 0, 128.
    GLubyte c[4] = {byte(color.r * a), byte(color.g * a), byte(color.b * a), byte(a)};
    GLubyte colors[4 * 4];
    for (int i = 0; i < count && i < 4; ++i)
        for (int k = 0; k < 4; ++k) colors[i * 4 + k] = c[k];
    g_program->use();
    g_program->setUniformsForBuiltins();
    glstate::blendFunc(BlendFunc::alphaPremultiplied());
    glstate::enableVertexAttribs(kVertexAttribFlagPosition | kVertexAttribFlagColor);
    glVertexAttribPointer(kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, points);
    glVertexAttribPointer(kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(mode, 0, count);
    glstate::addDrawCalls(1);
}

}  // namespace

// Calling it again fetches the program from the cache anew and replaces the pointer held.
void initPrimitives() { g_program = GLProgramCache::instance().programForKey(kProgramPositionColor); }

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Strip order: the first three corners make one triangle and the last three the other, sharing
    // the diagonal.
    Vec2 v[4] = {origin, Vec2(destination.x, origin.y), Vec2(origin.x, destination.y), destination};
    drawVertices(GL_TRIANGLE_STRIP, v, 4, color);
}

void drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    Vec2 v[2] = {from, to};
    drawVertices(GL_LINES, v, 2, color);
}

void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // Unlike in drawSolidRect(), the corners go round the edge, because a line loop joins
    // neighbours; strip order would draw the diagonals.
    Vec2 v[4] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawVertices(GL_LINE_LOOP, v, 4, color);
}

}  // namespace primitives
}  // namespace engine
