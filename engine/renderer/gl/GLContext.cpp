/*
 * Holds the process-wide current context and a generation counter that moves whenever a non-null
 * context is installed, which tells holders of GL names whether theirs still exist.
 */
#include "engine/renderer/gl/GLContext.h"

#include "engine/renderer/gl/GLState.h"

namespace engine {

namespace {
GLContext* g_current = nullptr;
uint64_t g_generation = 0;
}

GLContext::GLContext() = default;

GLContext::~GLContext() {
    // A context that was already replaced must not clear its successor.
    if (g_current == this) g_current = nullptr;
}

GLContext* GLContext::current() { return g_current; }

uint64_t GLContext::generation() { return g_generation; }

void GLContext::setCurrent(GLContext* context) {
    if (context) {
        ++g_generation;
        // Nothing cached about the previous context holds in this one.
        glstate::invalidate();
    }
    g_current = context;
}

bool GLContext::pollEvents(const WindowEventHandler&) { return true; }

void GLContext::bindFrameFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, frameFramebuffer());
    glViewport(0, 0, width(), height());
}

}  // namespace engine
