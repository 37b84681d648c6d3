#pragma once
// An off-screen target: drawing between begin() and end() lands in a texture
// instead of the frame. The node shows that texture through its child sprite
// (centred on the node), flipped vertically because GL stores the picture
// bottom row first.
//
// Pixel formats: RGBA8888, RGB888, RGB565, RGBA4444 and RGB5A1 are drawn
// into as asked; A8, I8 and AI88 cannot be drawn into on GL ES 2.0 and use
// RGBA8888 (logged). After a re-created GL context the target comes back
// with its size and format and cleared contents.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/scene/Node.h"
#include "engine/renderer/gl/GL.h"
#include "engine/renderer/gl/PixelFormat.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

class Renderer;
class Sprite;

class RenderTexture : public Node {
public:
    // Size in points (= pixels on this engine). Autoreleased; null on failure.
    static RenderTexture* create(int width, int height, PixelFormat format = PixelFormat::RGBA8888);
    bool initWithWidthAndHeight(int width, int height, PixelFormat format);

    // Draws into the texture until end(). Pairs nest (each end restores
    // what its begin replaced).
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    void clear(float r, float g, float b, float a);

    // Visits `node` into the texture (its own transform applies; its parent's
    // does not). Uses the GL renderer unless one is given.
    void drawNode(Node* node, Renderer* renderer = nullptr);

    Texture2D* getTexture() const { return texture_.get(); }
    Sprite* getSprite() const { return sprite_.get(); }
    PixelFormat getPixelFormat() const { return format_; }

    // RGBA pixels, rows bottom to top as GL holds them.
    bool readPixels(std::vector<uint8_t>* out);
    // The picture the right way up, RGBA.
    bool newImage(Image* out);
    // PNG file (the right way up).
    bool saveToFile(const std::string& path);

protected:
    RenderTexture() = default;
    ~RenderTexture() override;

private:
    bool ensureFramebuffer();
    void bindTarget();

    RefPtr<Texture2D> texture_;
    RefPtr<Sprite> sprite_;
    PixelFormat format_ = PixelFormat::RGBA8888;
    int width_ = 0, height_ = 0;
    GLuint framebuffer_ = 0;
    uint64_t framebufferGeneration_ = 0;

    struct Saved {
        GLint framebuffer;
        GLint viewport[4];
    };
    std::vector<Saved> saved_;
};

}  // namespace engine
