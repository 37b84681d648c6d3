#pragma once
// A GL ES 2.0 context and the framebuffer the frame is drawn into. The
// device's backend (the surface the platform made current) is the engine's;
// the desktop library adds a headless one (EGL's Mesa surfaceless platform
// drawing into a framebuffer object) and a window (SDL2).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/renderer/gl/GL.h"

namespace engine {

// Input delivered by a window during `GLContext::pollEvents`.
struct WindowEvent {
    // TextInput carries typed UTF-8 in `text`; DeleteBackward and Return are
    // the keyboard's backspace and return keys.
    enum Kind {
        TouchBegan, TouchMoved, TouchEnded, Quit,
        FocusLost, FocusGained, Minimized, Restored,  // the window's life cycle
        KeyBack, KeyMenu,                             // Escape (or the AC back key), the menu key
        KeyReload, KeyStats,                          // R and F3: the desktop host's own keys
        TextInput, DeleteBackward, Return,            // typed text, backspace, return
    } kind;
    float x = 0, y = 0;  // window pixels, origin at the top left
    std::string text;
};
using WindowEventHandler = std::function<void(const WindowEvent&)>;

class GLContext {
public:
    virtual ~GLContext();

    // Size of the frame in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Framebuffer the frame is drawn into (an FBO headless, 0 in a window).
    virtual GLuint frameFramebuffer() const = 0;
    // Shows the finished frame (swap in a window; nothing headless).
    virtual void present() = 0;
    // Drops the GL context and makes a new one, as a device does when its
    // surface is re-created: every GL object of the old context is gone.
    virtual bool recreate(std::string* error) = 0;
    virtual const char* backendName() const = 0;
    // Pumps the window's input, if the backend has one (mouse buttons arrive
    // as touches). Returns false once the window was asked to close.
    virtual bool pollEvents(const WindowEventHandler& handler);

    // Binds the frame's framebuffer and sets the viewport to the whole frame.
    void bindFrameFramebuffer();

    // The context drawing happens in (null when none exists). GL calls made
    // without a current context are skipped by the engine's GL objects.
    static GLContext* current();
    // Changes each time a context is made or re-made: objects that hold GL
    // names (framebuffers) compare it to know that theirs are gone.
    static uint64_t generation();

protected:
    GLContext();
    static void setCurrent(GLContext* context);
};

// The context the platform made current on this thread (the device's GL
// surface): drawn into framebuffer 0 and shown by the platform after the
// frame. Null, with the reason in `error`, when no context is current.
std::unique_ptr<GLContext> createSurfaceGLContext(int width, int height, std::string* error);

// Desktop library only. Headless: fails with a clear message in `error` when
// the EGL surfaceless platform is unavailable (no Mesa EGL, no software rasteriser).
std::unique_ptr<GLContext> createHeadlessGLContext(int width, int height, std::string* error);

// Desktop library only. A window with a GL ES 2.0 context (SDL2); needs a display.
std::unique_ptr<GLContext> createWindowGLContext(const std::string& title, int width, int height,
                                                 std::string* error);

}  // namespace engine
