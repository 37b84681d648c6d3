// The device's GL context: the platform (the Java shell's GL surface view)
// makes the context current on its GL thread, draws each frame through the
// engine and swaps the surface itself. The engine draws into framebuffer 0
// at the surface's current size.
#include <EGL/egl.h>

#include "engine/renderer/gl/GLContext.h"

namespace engine {

namespace {

class SurfaceGLContext final : public GLContext {
public:
    SurfaceGLContext(int width, int height) : width_(width), height_(height) { setCurrent(this); }
    ~SurfaceGLContext() override {
        if (current() == this) setCurrent(nullptr);
    }

    // The surface's size as EGL reports it (it follows rotations and
    // resizes); the size given at creation while EGL has no answer.
    int width() const override { return querySurface(EGL_WIDTH, width_); }
    int height() const override { return querySurface(EGL_HEIGHT, height_); }
    GLuint frameFramebuffer() const override { return 0; }
    void present() override {}  // the platform swaps after the frame entry returns
    // The platform has already made a new context current: nothing of the
    // old one survives, so every cached GL state is dropped.
    bool recreate(std::string* error) override {
        if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
            if (error) *error = "surface GL: the platform made no GL context current";
            return false;
        }
        setCurrent(this);
        return true;
    }
    const char* backendName() const override { return "surface"; }

private:
    static int querySurface(EGLint attribute, int fallback) {
        EGLDisplay display = eglGetCurrentDisplay();
        EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        EGLint value = 0;
        if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE ||
            !eglQuerySurface(display, surface, attribute, &value) || value <= 0)
            return fallback;
        return value;
    }

    int width_, height_;
};

}  // namespace

std::unique_ptr<GLContext> createSurfaceGLContext(int width, int height, std::string* error) {
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
        if (error) *error = "surface GL: the platform made no GL context current";
        return nullptr;
    }
    return std::make_unique<SurfaceGLContext>(width, height);
}

}  // namespace engine
