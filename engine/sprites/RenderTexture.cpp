/*
 * Draws nodes into a texture through a framebuffer and shows the result with a child sprite.
 * Drawing goes between begin and end, which save and restore the previous target and may nest, as
 * each begin pushes onto a stack that end pops. The framebuffer is tied to one GL context
 * generation and is made again when that changes. Batched drawing is flushed before each switch of
 * target, so it lands where it was meant to.
 */
#include "engine/sprites/RenderTexture.h"

#include <cstring>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/renderer/gl/GLState.h"
#include "engine/sprites/Sprite.h"

namespace engine {

RenderTexture* RenderTexture::create(int width, int height, PixelFormat format) {
    auto* rt = new RenderTexture();
    if (!rt->initWithWidthAndHeight(width, height, format)) {
        // Drops the only reference, which deletes the half-made object.
        rt->release();
        return nullptr;
    }
    rt->autorelease();
    return rt;
}

RenderTexture::~RenderTexture() {
    // A begin left open would keep the frame drawing into a dead target.
    while (!saved_.empty()) end();
    // A framebuffer name means something only in the context that made it; after a context change
    // the same number could name another framebuffer.
    if (framebuffer_ && GLContext::current() && framebufferGeneration_ == GLContext::generation())
        glDeleteFramebuffers(1, &framebuffer_);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0 || !Node::init()) return false;
    if (format == PixelFormat::A8 || format == PixelFormat::I8 || format == PixelFormat::AI88) {
        log("RenderTexture: %s cannot be drawn into; using RGBA8888", pixelFormatName(format));
        format = PixelFormat::RGBA8888;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    texture_ = RefPtr<Texture2D>(Texture2D::create());
    if (!texture_->initAsRenderTarget(width, height, format)) return false;
    // Without a context the framebuffer is left for the first begin or readPixels. With one, a
    // format the driver rejects is swapped once for RGBA8888, on a new texture; if that fails too,
    // so does init.
    if (GLContext::current() && !ensureFramebuffer()) {
        if (format == PixelFormat::RGBA8888) return false;
        log("RenderTexture: %s is not renderable here; using RGBA8888", pixelFormatName(format));
        format_ = PixelFormat::RGBA8888;
        texture_ = RefPtr<Texture2D>(Texture2D::create());
        if (!texture_->initAsRenderTarget(width, height, format_) || !ensureFramebuffer()) return false;
    }
    sprite_ = RefPtr<Sprite>(Sprite::createWithTexture(texture_.get()));
    if (!sprite_) return false;
    // GL puts the first texture row at the bottom, while the sprite takes it as the top, so the
    // picture is flipped for display.
    sprite_->setFlippedY(true);
    addChild(sprite_.get());
    // A new render texture has undefined contents, so it starts out transparent.
    if (GLContext::current()) clear(0, 0, 0, 0);
    return true;
}

// Makes the framebuffer at most once per context generation and returns whether it is usable. The
// binding found on entry is put back on success and failure alike, so callers can still read the
// previous target afterwards.
bool RenderTexture::ensureFramebuffer() {
    if (!GLContext::current()) return false;
    if (framebuffer_ && framebufferGeneration_ == GLContext::generation()) return true;
    // A new context: the old framebuffer died with the old one.
    framebuffer_ = 0;
    // The attachment needs a live texture name, so a texture without one is reloaded first.
    if (texture_->name() == 0) texture_->reload();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->name(), 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    framebufferGeneration_ = GLContext::generation();
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // Resetting the name to 0 makes the next call try again instead of taking the rejected
        // framebuffer as ready.
        glDeleteFramebuffers(1, &framebuffer_);
        framebuffer_ = 0;
        log("RenderTexture: framebuffer incomplete (0x%04x) for %dx%d %s", status, width_, height_,
            pixelFormatName(format_));
        return false;
    }
    return true;
}

void RenderTexture::bindTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // The viewport counts the texture's pixels, while the projection set in begin uses the
    // requested width and height.
    glViewport(0, 0, texture_->pixelsWide(), texture_->pixelsHigh());
}

// Pushes a saved entry and a projection even when there is no target to bind, so that each end has
// exactly one of both to pop.
void RenderTexture::begin() {
    // What was batched before belongs to the target bound now.
    GLRenderer::flushCurrent();
    Saved saved{};
    bool live = GLContext::current() && ensureFramebuffer();
    if (live) {
        // Must be read before bindTarget, which overwrites both the binding and the viewport.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.framebuffer);
        glGetIntegerv(GL_VIEWPORT, saved.viewport);
        bindTarget();
    } else {
        saved.framebuffer = -1;  // nothing to restore
    }
    saved_.push_back(saved);
    glstate::pushProjection(GLMat4::ortho(0, float(width_), 0, float(height_)));
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    // A negative framebuffer marks a begin that bound nothing; clearing then would wipe whatever
    // target is bound.
    if (!GLContext::current() || saved_.back().framebuffer < 0) return;
    // The clear colour is global GL state, so the caller's value is put back after the clear.
    GLfloat previous[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, previous);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(previous[0], previous[1], previous[2], previous[3]);
}

// Without an open begin this does nothing. The flush comes first, while this target and its
// projection are still in place.
void RenderTexture::end() {
    if (saved_.empty()) return;
    GLRenderer::flushCurrent();
    glstate::popProjection();
    Saved saved = saved_.back();
    saved_.pop_back();
    if (saved.framebuffer < 0 || !GLContext::current()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved.framebuffer));
    glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

// Uses the current renderer when none is given. The given renderer may not be the current one that
// end flushes, so it is flushed here before the target changes.
void RenderTexture::drawNode(Node* node, Renderer* renderer) {
    if (!node) return;
    if (!renderer) renderer = GLRenderer::current();
    if (!renderer) {
        log("RenderTexture: no renderer to draw with");
        return;
    }
    begin();
    node->visit(*renderer, AffineTransform::identity());
    renderer->flush();
    end();
}

// Flushes first so that pending drawing is in the pixels, then reads the full texture with the
// previous binding restored whatever the outcome. Rows come bottom first, as GL reads them.
bool RenderTexture::readPixels(std::vector<uint8_t>* out) {
    GLRenderer::flushCurrent();
    if (!GLContext::current() || !ensureFramebuffer()) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    bool ok = readBoundFramebuffer(0, 0, texture_->pixelsWide(), texture_->pixelsHigh(), out);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    return ok;
}

bool RenderTexture::newImage(Image* out) {
    std::vector<uint8_t> pixels;
    if (!readPixels(&pixels)) return false;
    int w = texture_->pixelsWide(), h = texture_->pixelsHigh();
    size_t row = size_t(w) * 4;
    out->width = w;
    out->height = h;
    out->channels = 4;
    out->premultiplied = true;
    out->pixels.resize(pixels.size());
    // Reverses the rows to put the top first: with h = 3, output row 0 comes from row 2 and row 2
    // from row 0.
    for (int y = 0; y < h; ++y) memcpy(&out->pixels[size_t(y) * row], &pixels[size_t(h - 1 - y) * row], row);
    return true;
}

// Hands the pixels over as read, without the row copy newImage makes; when reading fails, nothing
// is written.
bool RenderTexture::saveToFile(const std::string& path) {
    std::vector<uint8_t> pixels;
    if (!readPixels(&pixels)) return false;
    return savePNG(path, pixels.data(), texture_->pixelsWide(), texture_->pixelsHigh(), 4, true);
}

}  // namespace engine
