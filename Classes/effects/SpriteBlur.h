#pragma once
// Blurred pictures and screen captures, typically a frosted copy of the
// screen behind a dialog.
//
//   SpriteBlur    a sprite drawn through a one-pass blur ("res/shader/example_Blur.fsh")
//   SpriteBlur2   one directional Gaussian pass ("res/shader/TextureBlur.fsh")
//   TextureBlur   two passes (horizontal, vertical) through render textures,
//                 once; the result is an ordinary sprite
//   captureScreen / captureScreen2 / captureScreenBlur
//
// The fragment shaders are resource files read through the search paths;
// a missing or broken one leaves the sprite uninitialised (create gives
// null). Programs are rebuilt on "event_come_to_foreground" (a re-created
// GL context) with the uniform values the sprite holds.
//
// Gaussian weights: radius = range / step (a step below 1 counts as 1, a
// negative radius as 0), at most kMaxRadius.
#include <cstdint>

#include "engine/sprites/Sprite.h"

namespace varn {

class SpriteBlur : public engine::Sprite {
public:
    // Autoreleased, or null.
    static SpriteBlur* create(const std::string& imagePath);
    static SpriteBlur* createWithTexture(engine::Texture2D* texture);

    bool initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) override;
    using engine::Sprite::initWithTexture;
    // blurSize = (1 / width px, 1 / height px) × size
    void setBlurSize(float size);
    const float* getBlurSize() const { return blurSize; }

    void draw(engine::Renderer& renderer, const engine::AffineTransform& world) override;
    void listenBackToForeground(engine::Ref* sender);

protected:
    SpriteBlur() = default;
    ~SpriteBlur() override;

private:
    bool initProgram();

    float blurSize[2] = {0, 0};
    float substract[4] = {0, 0, 0, 0};
    int blurSizeLocation = -1;
    int substractLocation = -1;
};

class SpriteBlur2 : public engine::Sprite {
public:
    static constexpr int kMaxRadius = 64;

    // One pass over the whole texture along `direction`; autoreleased, or null.
    static SpriteBlur2* createWithTexture(engine::Texture2D* texture, const engine::Vec2& direction, int range,
                                          int step);

    bool initWithTexture(engine::Texture2D* texture, const engine::Rect& rect, bool rotated) override;
    using engine::Sprite::initWithTexture;
    void calculateGaussianWeights(const engine::Size& size, const engine::Vec2& direction, int range, int step);

    int getRadius() const { return radius; }
    const float* getWeights() const { return weights; }
    const float* getPixelSize() const { return pixelSize; }
    const float* getDirection() const { return direction; }

    void draw(engine::Renderer& renderer, const engine::AffineTransform& world) override;
    void listenBackToForeground(engine::Ref* sender);

protected:
    SpriteBlur2() = default;
    ~SpriteBlur2() override;

private:
    bool initProgram();

    int pixelSizeLocation = -1, directionLocation = -1, radiusLocation = -1, weightsLocation = -1;
    int32_t radius = 0;
    float pixelSize[2] = {0, 0};
    float direction[2] = {0, 0};
    float weights[kMaxRadius] = {};
};

class TextureBlur {
public:
    // A new sprite holding the picture blurred (autoreleased), or null.
    static engine::Sprite* create(engine::Texture2D* texture, int range, int step = 1);
    // The picture's texture blurred, with the picture's scale (so a capture
    // scaled back to design units stays so), or null.
    static engine::Sprite* createLike(engine::Sprite* picture, int range, int step = 1);
};

// A read-back of the frame buffer as a sprite (scaled back to design units).
engine::Sprite* captureScreen(int ignored);
// The running scene drawn off screen in the given pixel format.
engine::Sprite* captureScreen2(int format);
// captureScreen2(0) blurred, with the capture's scale.
engine::Sprite* captureScreenBlur(int range, int step);

}  // namespace varn
