/*
 * Filters GL state changes through one remembered value of each kind: a setter compares the
 * request with g_cache, skips GL when they match and the matching g_unknown flag is clear, and
 * otherwise records the value and calls GL. Without a current context the setters return before
 * touching the cache. The projection is plain memory and works without a context. Deletions and
 * projection changes flush the current renderer first, because its batched draws depend on what is
 * about to go.
 */
#include "engine/renderer/gl/GLState.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLRenderer.h"

namespace engine {
namespace glstate {

namespace {

// A value here counts only while its flag in g_unknown is false. Zero cannot stand for "not
// known", since 0 is itself a binding that callers may ask for.
struct Cache {
    GLuint texture = 0;
    GLuint program = 0;
    BlendFunc blend;
    uint32_t attribs = 0;
};
Cache g_cache;
GLMat4 g_projection;
// Starts at 1, so a remembered serial of 0, which GLRenderer's areaSerial_ begins with, matches no
// projection.
uint64_t g_projectionSerial = 1;
std::vector<GLMat4> g_projectionStack;
unsigned g_drawCalls = 0;

bool hasContext() { return GLContext::current() != nullptr; }

// Every cached value is forgotten together: after invalidate, the first call
// of each kind reaches GL whatever it binds.
struct Unknown {
    bool texture = true, program = true, blend = true, attribs = true;
};
Unknown g_unknown;

}  // namespace

void invalidate() {
    g_cache = Cache();
    g_unknown = Unknown();
}

void restoreDefaults() {
    // Must come before the blendFunc call below, which would otherwise be skipped when the cache
    // already held that function. It also runs without a context, so nothing stale is carried into
    // the next one.
    invalidate();
    if (!hasContext()) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    blendFunc(BlendFunc::alphaPremultiplied());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glActiveTexture(GL_TEXTURE0);
    glClearColor(0, 0, 0, 1);
}

void bindTexture2D(GLuint texture) {
    if (!hasContext()) return;
    if (!g_unknown.texture && g_cache.texture == texture) return;
    g_unknown.texture = false;
    g_cache.texture = texture;
    // The cache describes unit 0 alone, so that unit is selected before each real bind.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
}

void deleteTexture(GLuint texture) {
    // Batched draws may still use it.
    GLRenderer::flushCurrent();
    if (!hasContext() || texture == 0) return;
    // GL unbinds a deleted texture and may hand its number out again. A new texture with the same
    // number would then look already bound, so the next bind has to reach GL.
    if (g_cache.texture == texture) g_unknown.texture = true;
    glDeleteTextures(1, &texture);
}

void useProgram(GLuint program) {
    if (!hasContext()) return;
    if (!g_unknown.program && g_cache.program == program) return;
    g_unknown.program = false;
    g_cache.program = program;
    glUseProgram(program);
}

void deleteProgram(GLuint program) {
    GLRenderer::flushCurrent();
    if (!hasContext() || program == 0) return;
    if (g_cache.program == program) g_unknown.program = true;
    glDeleteProgram(program);
}

void blendFunc(BlendFunc blend) {
    if (!hasContext()) return;
    if (!g_unknown.blend && g_cache.blend == blend) return;
    g_unknown.blend = false;
    g_cache.blend = blend;
    if (blend.src == GL_ONE && blend.dst == GL_ZERO) {  // blending off
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(blend.src, blend.dst);
    }
}

void enableVertexAttribs(uint32_t flags) {
    if (!hasContext()) return;
    // Only slots that differ are switched: going from flags 7 to 15 enables slot 3 alone, and from
    // 7 to 1 disables slots 1 and 2. After invalidate all four are set explicitly.
    for (GLuint i = 0; i < 4; ++i) {
        uint32_t bit = 1u << i;
        bool want = (flags & bit) != 0;
        bool have = (g_cache.attribs & bit) != 0;
        if (!g_unknown.attribs && want == have) continue;
        if (want) glEnableVertexAttribArray(i);
        else glDisableVertexAttribArray(i);
    }
    g_unknown.attribs = false;
    g_cache.attribs = flags;
}

int takeErrors(const char* where) {
    if (!hasContext()) return 0;
    // A lost context may answer with an error forever: a few are enough.
    constexpr int kMostErrors = 8;
    int taken = 0;
    for (GLenum error = glGetError(); error != GL_NO_ERROR && taken < kMostErrors; error = glGetError()) {
        log("GL error 0x%04x %s", static_cast<unsigned>(error), where);
        ++taken;
    }
    return taken;
}

const GLMat4& projection() { return g_projection; }
uint64_t projectionSerial() { return g_projectionSerial; }

void setProjection(const GLMat4& m) {
    // What was batched is drawn with the projection it was submitted under.
    GLRenderer::flushCurrent();
    g_projection = m;
    // Counts up even when the new matrix equals the old one; users compare serials instead of
    // matrices.
    ++g_projectionSerial;
}

void pushProjection(const GLMat4& m) {
    g_projectionStack.push_back(g_projection);
    setProjection(m);
}

void popProjection() {
    if (g_projectionStack.empty()) return;
    // The reference points into the stack, so the matrix is copied by setProjection before
    // pop_back destroys it.
    setProjection(g_projectionStack.back());
    g_projectionStack.pop_back();
}

void addDrawCalls(unsigned count) { g_drawCalls += count; }
unsigned drawCalls() { return g_drawCalls; }
void resetDrawCalls() { g_drawCalls = 0; }

}  // namespace glstate
}  // namespace engine
