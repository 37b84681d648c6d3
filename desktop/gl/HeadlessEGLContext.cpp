// Headless GL: EGL's Mesa surfaceless platform needs neither an X server nor
// a GPU (llvmpipe draws). With no surface, the frame is a framebuffer object
// whose colour attachment is an RGBA texture.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLContext.h"

namespace engine {

namespace {

// eglGetError also resets the stored error, so this must run directly after the failing call,
// before another EGL call replaces the code.
std::string eglErrorText(const char* step) {
    char buf[96];
    snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", step, static_cast<unsigned>(eglGetError()));
    return buf;
}

// Owns one EGL context together with the framebuffer that stands in for a window. The constructor
// only stores the size; open() must succeed before the object is used. Size and display last for
// the object's life, while the context and its GL objects can be replaced by recreate().
class HeadlessEGLContext final : public GLContext {
public:
    HeadlessEGLContext(int w, int h) : width_(w), height_(h) {}

    // The display stays initialised for the life of the process: EGL hands
    // out the same display again, and terminating it would unload the
    // driver under any other context of the process.
    ~HeadlessEGLContext() override {
        destroyContext();
        eglReleaseThread();
    }

    // Writes through error without a check; createHeadlessGLContext makes sure that it points to a
    // string.
    bool open(std::string* error) {
        display_ = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY) {
            *error = "headless GL: no EGL display on the Mesa surfaceless platform "
                     "(install libegl-mesa0 and libgl1-mesa-dri)";
            return false;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) {
            *error = "headless GL: " + eglErrorText("eglInitialize on the surfaceless platform") +
                     " (is Mesa's software rasteriser installed? libgl1-mesa-dri)";
            display_ = EGL_NO_DISPLAY;
            return false;
        }
        // Without this extension a context could not be made current with no surface, as
        // createContext does.
        const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
        if (!extensions || !strstr(extensions, "EGL_KHR_surfaceless_context")) {
            *error = "headless GL: the EGL display lacks EGL_KHR_surfaceless_context";
            return false;
        }
        return createContext(error);
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    GLuint frameFramebuffer() const override { return framebuffer_; }
    // There is no surface to swap, so the commands are only submitted and the picture stays in the
    // framebuffer.
    void present() override { glFlush(); }
    const char* backendName() const override { return "egl-surfaceless"; }

    // Textures, buffers and programs made in the old context are gone afterwards, and
    // frameFramebuffer() must be asked again, since the new framebuffer is a new object.
    bool recreate(std::string* error) override {
        destroyContext();
        return createContext(error);
    }

private:
    bool createContext(std::string* error) {
        // The bound API is per-thread state that decides which kind of context eglCreateContext
        // makes, so it is set first each time.
        if (!eglBindAPI(EGL_OPENGL_ES_API)) {
            *error = "headless GL: " + eglErrorText("eglBindAPI(EGL_OPENGL_ES_API)");
            return false;
        }
        // The surfaceless platform offers no configs: a config-less context.
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context_ == EGL_NO_CONTEXT) {
            *error = "headless GL: " + eglErrorText("eglCreateContext (OpenGL ES 2.0)");
            return false;
        }
        // From here on, a failure leaves the partly built context in context_; destroyContext, run
        // by the destructor or by the next recreate(), cleans it up. GL ignores the name 0 when
        // deleting, so objects not yet made do no harm.
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
            *error = "headless GL: " + eglErrorText("eglMakeCurrent without a surface");
            return false;
        }
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        // The default minifying filter expects mipmaps, and this texture has only its base level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &depthStencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width_, height_);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        // OpenGL ES 2.0 has no combined attachment point, so the one packed buffer is attached
        // twice, for depth and for stencil.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            char buf[96];
            snprintf(buf, sizeof buf, "headless GL: frame framebuffer incomplete (0x%04x)", status);
            *error = buf;
            return false;
        }
        // A context first made current without a surface starts with an empty viewport, so nothing
        // would be drawn until it is set. The frame framebuffer also stays bound for the caller.
        glViewport(0, 0, width_, height_);
        setCurrent(this);
        return true;
    }

    void destroyContext() {
        if (context_ == EGL_NO_CONTEXT) return;
        // The GL delete calls act on the current context, so this one must be current first, even
        // if another was in use. It is released again before eglDestroyContext, which would
        // otherwise put off the destruction. The thread is left with no current context.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteRenderbuffers(1, &depthStencil_);
        glDeleteTextures(1, &colour_);
        framebuffer_ = depthStencil_ = colour_ = 0;
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
        context_ = EGL_NO_CONTEXT;
        // If another context has been registered since, its registration is left alone.
        if (current() == this) setCurrent(nullptr);
    }

    int width_, height_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    GLuint framebuffer_ = 0, colour_ = 0, depthStencil_ = 0;
};

}  // namespace

std::unique_ptr<GLContext> createHeadlessGLContext(int width, int height, std::string* error) {
    std::string ignored;
    // A caller may pass null; the local string then takes the messages, so that the code below can
    // write them unconditionally.
    if (!error) error = &ignored;
    if (width <= 0 || height <= 0) {
        *error = "headless GL: the frame size must be positive";
        return nullptr;
    }
    auto context = std::make_unique<HeadlessEGLContext>(width, height);
    // On failure the unique_ptr destroys the object, and with it whatever open() had already made.
    // On success the context is current on the calling thread.
    if (!context->open(error)) return nullptr;
    return context;
}

}  // namespace engine
