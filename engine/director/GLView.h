#pragma once
// The engine's View on a real GL surface: the device's surface, or (desktop
// library) a headless EGL framebuffer or an SDL2 window. Owns the GL context
// and the GL renderer drawing into it.
#include <memory>
#include <string>

#include "engine/director/View.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLRenderer.h"

namespace engine {

class GLView : public View {
public:
    // One reference owned by the caller; null with the reason in `error`
    // (for instance no EGL surfaceless platform, or no display for a window).
    // On the GL surface the platform made current (the device).
    static GLView* createForSurface(int width, int height, std::string* error);
    // On a context of the caller's backend (null context: null view).
    static GLView* createOnContext(std::unique_ptr<GLContext> context, bool headless);
    // Desktop library only (desktop/gl/DesktopViews.cpp).
    static GLView* createHeadless(int width, int height, std::string* error);
    static GLView* createWindow(const std::string& title, int width, int height, std::string* error);

    GLContext* context() const { return context_.get(); }
    GLRenderer* renderer() const { return renderer_.get(); }
    bool isHeadless() const { return headless_; }

    bool isReady() const override { return context_ != nullptr && !ended_; }
    void swapBuffers() override;
    void end() override;

    // Window input (mouse as touches); false once the window was closed.
    // Headless views have no events and answer true.
    bool pollEvents(const WindowEventHandler& handler);

    // RGBA pixels of the frame drawn last, rows bottom to top. In a window
    // this reads the back buffer: right after a swap its contents are
    // undefined, so a window captures with captureNextFrame.
    bool readFramePixels(std::vector<uint8_t>* out) const;
    // The frame as a PNG file, the right way up.
    bool saveFrameToPNG(const std::string& path) const;
    // Saves the next frame as a PNG file when it is finished, before it is
    // shown; the outcome is read with capturedFrameResult afterwards.
    void captureNextFrame(const std::string& path);
    enum class Capture { None, Pending, Written, Failed };
    Capture capturedFrameResult() const { return capture_; }

    // Drops the GL context and makes a new one, as a device does when its
    // surface is re-created; every GL object is lost until the engine's
    // resources are reloaded (reloadGLResourcesAfterContextLoss).
    bool recreateContext(std::string* error);

protected:
    GLView(std::unique_ptr<GLContext> context, bool headless);
    ~GLView() override;

private:
    std::unique_ptr<GLContext> context_;
    std::unique_ptr<GLRenderer> renderer_;
    bool headless_;
    bool ended_ = false;
    std::string capturePath_;
    Capture capture_ = Capture::None;
};

// GL set-up of a new surface: GL defaults, the built-in programs, the
// primitive drawing state.
void initGLResources();

// The GL steps of the renderer-init entry when the surface was re-created
// (the context was lost), in this order: invalidate the cached GL state,
// reload the shader programs, re-initialise primitive drawing, reload every
// texture, post "event_come_to_foreground", restore the GL defaults.
void reloadGLResourcesAfterContextLoss();
// The same in two halves, for a host that posts the notification itself
// between them: everything before the post, and the GL defaults after it.
void reloadGLResources();
void restoreGLDefaults();

extern const char* const kEventComeToForeground;  // "event_come_to_foreground"

}  // namespace engine
