/*
 * Creates GL textures from raw pixels, decoded images or nothing at all, and rebuilds them later
 * from a remembered source. The init methods check their input, fill in the fields and end in
 * upload, the one place that makes a GL name and sends pixels; reload finds the pixels again by
 * source and goes through upload too. A name is used together with the context generation it was
 * made in. A registry of all live objects lets a caller reach every texture after the context
 * changes.
 */
#include "engine/renderer/gl/Texture2D.h"

#include <cstring>
#include <set>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLContext.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/renderer/gl/GLState.h"

namespace engine {

namespace {

// Never destroyed: textures held by other statics outlive any local static.
std::set<Texture2D*>& registry() {
    static auto* textures = new std::set<Texture2D*>;
    return *textures;
}

// Read only when an image with alpha is loaded without an explicit format; textures already made
// keep theirs.
PixelFormat g_defaultAlphaFormat = PixelFormat::RGBA8888;

bool hasContext() { return GLContext::current() != nullptr; }

}  // namespace

Texture2D::Texture2D() { registry().insert(this); }

Texture2D::~Texture2D() {
    registry().erase(this);
    // A name from an earlier context is not deleted, because the same number may now belong to
    // another texture.
    if (hasLiveName()) glstate::deleteTexture(name_);
}

Texture2D* Texture2D::create() { return autoreleased(new Texture2D()); }

// Returns a copy, so textures may come and go while the caller walks it. The pointers are not
// retained.
std::vector<Texture2D*> Texture2D::liveTextures() {
    return std::vector<Texture2D*>(registry().begin(), registry().end());
}

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { g_defaultAlphaFormat = format; }
PixelFormat Texture2D::defaultAlphaPixelFormat() { return g_defaultAlphaFormat; }

bool Texture2D::initWithData(const void* data, size_t size, PixelFormat format, int pixelsWide,
                             int pixelsHigh, Size contentSize, bool premultipliedAlpha, RowOrder rows) {
    // Size and data are checked before a field changes, so input rejected here leaves the texture
    // as it was.
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > kMaxSide || pixelsHigh > kMaxSide) {
        log("Texture2D: invalid size %dx%d", pixelsWide, pixelsHigh);
        return false;
    }
    // For example, 100x50 in RGB565 needs 100 * 50 * 16 / 8 = 10000 bytes.
    size_t needed = size_t(pixelsWide) * size_t(pixelsHigh) * bitsPerPixel(format) / 8;
    if (!data || size < needed) {
        log("Texture2D: %zu bytes given, %zu needed for %dx%d %s", size, needed, pixelsWide, pixelsHigh,
            pixelFormatName(format));
        return false;
    }
    format_ = format;
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    contentSize_ = contentSize;
    // The part of the texture that holds content, as a texture coordinate: content 100 wide in 128
    // pixels gives 0.78125.
    maxS_ = contentSize.width / float(pixelsWide);
    maxT_ = contentSize.height / float(pixelsHigh);
    premultiplied_ = premultipliedAlpha;
    rowOrder_ = rows;
    // A file-backed texture is decoded again on reload and needs no copy. For the others `data`
    // belongs to the caller, so the bytes needed are copied, and any beyond them are dropped.
    if (source_ != Source::File) {
        source_ = Source::Pixels;
        const auto* bytes = static_cast<const uint8_t*>(data);
        keptPixels_.assign(bytes, bytes + needed);
    }
    return upload(data);
}

bool Texture2D::initWithImage(const Image& image) {
    PixelFormat format = image.hasAlpha() ? g_defaultAlphaFormat : PixelFormat::RGB888;
    return initWithImage(image, format);
}

bool Texture2D::initWithImage(const Image& image, PixelFormat format) {
    if (image.empty()) return false;
    const Image* src = &image;
    Image premultipliedCopy;
    // The caller's image is const, so premultiplying works on a copy. It comes before the
    // conversion, while the channels still have their full 8 bits.
    if (image.hasAlpha() && !image.premultiplied) {
        premultipliedCopy = image;
        premultiplyAlpha(&premultipliedCopy);
        src = &premultipliedCopy;
    }
    size_t count = size_t(src->width) * size_t(src->height);
    std::vector<uint8_t> converted;
    const uint8_t* pixels = src->pixels.data();
    // When the bytes already have the target layout they are passed on directly; any other
    // pairing, such as RGBA pixels into RGB888, goes through convertPixels.
    bool sameLayout = (format == PixelFormat::RGBA8888 && src->channels == 4) ||
                      (format == PixelFormat::RGB888 && src->channels == 3);
    if (!sameLayout) {
        converted = convertPixels(pixels, src->channels, count, format);
        pixels = converted.data();
    }
    size_t size = count * bitsPerPixel(format) / 8;
    Size content(float(src->width), float(src->height));
    // Opaque images are premultiplied trivially: every image texture blends
    // (and takes the additive colour) the same way.
    return initWithData(pixels, size, format, src->width, src->height, content, true);
}

bool Texture2D::initAsRenderTarget(int pixelsWide, int pixelsHigh, PixelFormat format) {
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > kMaxSide || pixelsHigh > kMaxSide) return false;
    source_ = Source::RenderTarget;
    rowOrder_ = RowOrder::BottomFirst;
    keptPixels_.clear();
    format_ = format;
    pixelsWide_ = pixelsWide;
    pixelsHigh_ = pixelsHigh;
    contentSize_ = Size(float(pixelsWide), float(pixelsHigh));
    maxS_ = maxT_ = 1;
    premultiplied_ = true;
    // Null data makes GL allocate the storage with undefined contents, so whoever draws into it
    // has to clear or cover it.
    return upload(nullptr);
}

void Texture2D::setSourceFile(const std::string& fullPath) {
    source_ = Source::File;
    sourcePath_ = fullPath;
    // The file can be decoded again: no need for a copy of the pixels.
    keptPixels_.clear();
    // clear() alone would keep the memory allocated.
    keptPixels_.shrink_to_fit();
}

bool Texture2D::hasLiveName() const {
    return name_ != 0 && hasContext() && nameGeneration_ == GLContext::generation();
}

bool Texture2D::upload(const void* data) {
    // Having no context is not a failure: the fields and source are already set, and a later
    // reload can create the GL texture from them.
    if (!hasContext()) return true;
    // Batched draws of the old contents come first.
    GLRenderer::flushCurrent();
    // Takes older errors out of the way, so the glGetError below reports on this upload.
    glstate::takeErrors("left before a texture upload");
    // A live name is reused, so new contents arrive without the GL name changing.
    if (!hasLiveName()) {
        glGenTextures(1, &name_);
        nameGeneration_ = GLContext::generation();
    }
    glstate::bindTexture2D(name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLPixelFormat gl = glPixelFormat(format_);
    // OpenGL ES 2.0 requires the internal format to equal the pixel format, hence gl.format twice.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), pixelsWide_, pixelsHigh_, 0, gl.format, gl.type, data);
    // OpenGL ES 2.0 samples textures whose sides are not powers of two only with clamped edges and
    // a filter without mipmaps. applyFilter supplies the second half; GL's default minifying
    // filter expects mipmaps, which are not made here.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    applyFilter();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        log("Texture2D: upload of %dx%d %s failed (GL error 0x%04x)", pixelsWide_, pixelsHigh_,
            pixelFormatName(format_), err);
        return false;
    }
    return true;
}

void Texture2D::applyFilter() {
    if (!name_ || !hasContext()) return;
    // Quads batched so far were submitted under the old filter and are drawn before it changes.
    GLRenderer::flushCurrent();
    glstate::bindTexture2D(name_);
    GLint filter = antiAlias_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
}

void Texture2D::setAntiAliasTexParameters() {
    // The choice is stored even while there is no GL name; upload applies it once there is one.
    antiAlias_ = true;
    applyFilter();
}

void Texture2D::setAliasTexParameters() {
    antiAlias_ = false;
    applyFilter();
}

bool Texture2D::reload() {
    // upload() makes a new GL name unless the one held is alive in this context.
    switch (source_) {
        // A texture that was never initialised has nothing to rebuild, which counts as success.
        case Source::None: return true;
        case Source::RenderTarget: return upload(nullptr);
        case Source::Pixels: return upload(keptPixels_.data());
        case Source::File: {
            Image image;
            std::string error;
            if (!loadImageFile(sourcePath_, &image, &error)) {
                log("Texture2D: reload failed: %s", error.c_str());
                return false;
            }
            if (image.hasAlpha()) premultiplyAlpha(&image);
            bool sameLayout = (format_ == PixelFormat::RGBA8888 && image.channels == 4) ||
                              (format_ == PixelFormat::RGB888 && image.channels == 3);
            // The stored sizes, maxS_ and maxT_ are not recomputed here, so a file with other
            // dimensions is refused before anything is uploaded.
            if (image.width != pixelsWide_ || image.height != pixelsHigh_) {
                log("Texture2D: %s changed size since it was loaded", sourcePath_.c_str());
                return false;
            }
            if (sameLayout) return upload(image.pixels.data());
            // Converts to the format the texture was made with, not to the current default, which
            // may have changed since.
            std::vector<uint8_t> converted =
                convertPixels(image.pixels.data(), image.channels, size_t(image.width) * size_t(image.height), format_);
            return upload(converted.data());
        }
    }
    return false;
}

}  // namespace engine
