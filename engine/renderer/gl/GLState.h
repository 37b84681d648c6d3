#pragma once
// Cache of the GL state the engine changes most (bound texture, program,
// blend function, enabled vertex attributes) so redundant calls are skipped,
// plus the projection used by the built-in uniforms and the draw-call
// counter. `invalidate` forgets everything cached: call it whenever the GL
// context was re-created or another library touched the state.
#include <cstdint>

#include "engine/renderer/gl/GL.h"
#include "engine/renderer/gl/GLMat4.h"
#include "engine/renderer/Renderer.h"  // BlendFunc

namespace engine {

// Vertex attribute slots shared by every program of the engine.
enum VertexAttrib : GLuint {
    kVertexAttribPosition = 0,
    kVertexAttribColor = 1,
    kVertexAttribTexCoord = 2,
    kVertexAttribAdditiveColor = 3,
};
enum VertexAttribFlag : uint32_t {
    kVertexAttribFlagNone = 0,
    kVertexAttribFlagPosition = 1u << kVertexAttribPosition,
    kVertexAttribFlagColor = 1u << kVertexAttribColor,
    kVertexAttribFlagTexCoord = 1u << kVertexAttribTexCoord,
    kVertexAttribFlagAdditiveColor = 1u << kVertexAttribAdditiveColor,
    kVertexAttribFlagPosColorTex = kVertexAttribFlagPosition | kVertexAttribFlagColor | kVertexAttribFlagTexCoord,
};

namespace glstate {

void invalidate();
// GL defaults of the engine: blending on, depth test off, tight pixel rows.
void restoreDefaults();

void bindTexture2D(GLuint texture);
void deleteTexture(GLuint texture);
void useProgram(GLuint program);
void deleteProgram(GLuint program);
void blendFunc(BlendFunc blend);
void enableVertexAttribs(uint32_t flags);

// The projection (times the view) that the built-in MVP uniform receives;
// render textures push their own while they are drawn into. Changing it
// draws what the renderer batched first.
const GLMat4& projection();
uint64_t projectionSerial();  // changes whenever the projection changes
void setProjection(const GLMat4& m);
void pushProjection(const GLMat4& m);
void popProjection();

// Takes the GL errors pending now and logs each, naming `where` it was
// seen; returns how many there were. GL keeps an error until someone reads
// it, so whoever checks its own calls' errors would take an earlier call's
// as its own: such code takes the pending ones first, the script-reachable
// GL calls take theirs right after, and the frame takes what drawing left.
int takeErrors(const char* where);

// Draw calls since the last reset (the frame loop resets it every frame).
void addDrawCalls(unsigned count);
unsigned drawCalls();
void resetDrawCalls();

}  // namespace glstate
}  // namespace engine
