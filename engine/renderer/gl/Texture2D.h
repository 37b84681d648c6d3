#pragma once
// A GL texture and what is needed to make it again: a texture remembers its
// source (an image file, a copy of raw pixels, or an empty render target) so
// that every texture can be rebuilt after the GL context was re-created.
// Without a current GL context a texture keeps its sizes and source but has
// no GL name (tests that need no pixels run that way).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/image/Image.h"
#include "engine/renderer/gl/GL.h"
#include "engine/renderer/gl/PixelFormat.h"

namespace engine {

class Texture2D : public Ref {
public:
    // The widest and tallest texture the engine makes, in pixels.
    static constexpr int kMaxSide = 16384;

    static Texture2D* create();  // autoreleased, empty
    ~Texture2D() override;

    // The order of the stored rows: an image's top row first, or the bottom
    // row first as GL draws and reads back (render targets, read-backs).
    // Sprites take rows from the top, so a bottom-first texture is drawn
    // flipped to come out upright.
    enum class RowOrder { TopFirst, BottomFirst };

    // Raw pixels already in `format`, rows in `rows` order. `size` must be
    // at least pixelsWide * pixelsHigh * bytes per pixel.
    bool initWithData(const void* data, size_t size, PixelFormat format, int pixelsWide, int pixelsHigh,
                      Size contentSize, bool premultipliedAlpha = true, RowOrder rows = RowOrder::TopFirst);
    // A decoded image; RGBA images are premultiplied (opaque ones are so
    // trivially). Alpha images take the default alpha format, RGB images
    // RGB888, unless `format` is given.
    bool initWithImage(const Image& image);
    bool initWithImage(const Image& image, PixelFormat format);
    // GL storage without contents, for drawing into.
    bool initAsRenderTarget(int pixelsWide, int pixelsHigh, PixelFormat format);

    GLuint name() const { return name_; }
    PixelFormat pixelFormat() const { return format_; }
    int pixelsWide() const { return pixelsWide_; }
    int pixelsHigh() const { return pixelsHigh_; }
    Size contentSize() const { return contentSize_; }
    Size contentSizeInPixels() const { return contentSize_; }
    float maxS() const { return maxS_; }
    float maxT() const { return maxT_; }
    bool hasPremultipliedAlpha() const { return premultiplied_; }
    bool isRenderTarget() const { return source_ == Source::RenderTarget; }
    RowOrder rowOrder() const { return rowOrder_; }

    // Linear (default) or nearest filtering.
    void setAntiAliasTexParameters();
    void setAliasTexParameters();

    // Where the texture came from, for reloads (set by the texture cache).
    const std::string& sourcePath() const { return sourcePath_; }
    void setSourceFile(const std::string& fullPath);

    // Context lost: drop the GL name without deleting it.
    void forgetGLObjects() { name_ = 0; }
    // Whether the GL name belongs to the current context.
    bool hasLiveName() const;
    // Recreates the GL texture in the current context from the source (in
    // place when its GL name is still alive). Render targets come back with
    // the right size and no contents.
    bool reload();

    // Every live texture (cached or not), for reloads.
    static std::vector<Texture2D*> liveTextures();

    // Format given to images with alpha (default RGBA8888).
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat defaultAlphaPixelFormat();

protected:
    Texture2D();

private:
    enum class Source { None, File, Pixels, RenderTarget };
    bool upload(const void* data);
    void applyFilter();

    GLuint name_ = 0;
    uint64_t nameGeneration_ = 0;  // the GL context the name belongs to
    PixelFormat format_ = PixelFormat::RGBA8888;
    int pixelsWide_ = 0, pixelsHigh_ = 0;
    Size contentSize_;
    float maxS_ = 1, maxT_ = 1;
    bool premultiplied_ = false;
    bool antiAlias_ = true;
    Source source_ = Source::None;
    RowOrder rowOrder_ = RowOrder::TopFirst;
    std::string sourcePath_;
    std::vector<uint8_t> keptPixels_;
};

}  // namespace engine
