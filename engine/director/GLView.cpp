/*
 * Ties a GL context and its renderer to the engine's View, and sets up or restores the GL
 * resources the engine shares. Construction builds the renderer on the context, sizes the frame
 * and loads the resources. Each finished frame reaches swapBuffers(), which writes a requested
 * capture before presenting. After recreateContext() the reload functions must run before drawing
 * goes on.
 */
#include "engine/director/GLView.h"

#include "engine/events/NotificationCenter.h"
#include "engine/image/Image.h"
#include "engine/renderer/gl/DrawPrimitives.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/GLState.h"
#include "engine/textures/TextureCache.h"

namespace engine {

const char* const kEventComeToForeground = "event_come_to_foreground";

GLView* GLView::createOnContext(std::unique_ptr<GLContext> context, bool headless) {
    if (!context) return nullptr;
    return new GLView(std::move(context), headless);
}

GLView* GLView::createForSurface(int width, int height, std::string* error) {
    // A failed creation yields a null context, which createOnContext turns into a null view.
    return createOnContext(createSurfaceGLContext(width, height, error), false);
}

GLView::GLView(std::unique_ptr<GLContext> context, bool headless)
    : context_(std::move(context)), headless_(headless) {
    // The renderer gets a plain pointer to the context, so the destructor drops the renderer
    // first.
    renderer_ = std::make_unique<GLRenderer>(context_.get());
    setFrameSize(float(context_->width()), float(context_->height()));
    initGLResources();
}

GLView::~GLView() {
    renderer_.reset();
    context_.reset();
}

void GLView::swapBuffers() {
    // With another context current nothing is presented, and a pending capture stays pending.
    if (!context_ || GLContext::current() != context_.get()) return;
    if (capture_ == Capture::Pending) capture_ = saveFrameToPNG(capturePath_) ? Capture::Written : Capture::Failed;
    context_->present();
}

void GLView::captureNextFrame(const std::string& path) {
    capturePath_ = path;
    capture_ = Capture::Pending;
}

void GLView::end() { ended_ = true; }

bool GLView::pollEvents(const WindowEventHandler& handler) {
    if (headless_ || !context_) return true;
    return context_->pollEvents(handler);
}

bool GLView::readFramePixels(std::vector<uint8_t>* out) const {
    return renderer_ && renderer_->readFramePixels(0, 0, context_->width(), context_->height(), out);
}

bool GLView::saveFrameToPNG(const std::string& path) const {
    std::vector<uint8_t> pixels;
    if (!readFramePixels(&pixels)) return false;
    // The frame is opaque whatever alpha the drawing left behind.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return savePNG(path, pixels.data(), context_->width(), context_->height(), 4, true);
}

bool GLView::recreateContext(std::string* error) {
    std::string ignored;
    return context_ && context_->recreate(error ? error : &ignored);
}

void initGLResources() {
    glstate::restoreDefaults();
    GLProgramCache::instance().loadDefaultPrograms();
    primitives::initPrimitives();
}

void reloadGLResources() {
    // The cached state describes the lost context; left valid, it could suppress GL calls the new
    // one needs.
    glstate::invalidate();
    GLProgramCache::instance().reloadAllPrograms();
    primitives::initPrimitives();
    TextureCache::instance().reloadAllTextures();
}

void restoreGLDefaults() { glstate::restoreDefaults(); }

void reloadGLResourcesAfterContextLoss() {
    reloadGLResources();
    NotificationCenter::instance().postNotification(kEventComeToForeground);
    // Listeners to the notification may change GL state while restoring their own resources, so
    // the defaults are set after it.
    restoreGLDefaults();
}

}  // namespace engine
