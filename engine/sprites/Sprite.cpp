/*
 * Shows one rectangle of a texture as one quad. The creators run an init through build; the inits
 * set texture, rect and content size, and flips and frames are applied on top. Whenever the rect,
 * frame or a flip changes, offsetPosition_ is recomputed, and buildQuad combines it with the rect,
 * flips and displayed colour on each call, so no finished quad is stored. draw submits that quad,
 * while a batch node calls buildQuad and additiveOf itself.
 */
#include "engine/sprites/Sprite.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"

namespace engine {

template <class F>
Sprite* Sprite::build(F init) {
    auto* sprite = new Sprite();
    if (!init(sprite)) {
        // Dropping the creation reference frees the half-initialised sprite; on success
        // autorelease takes that reference over, so a caller that keeps the sprite must retain it
        // or give it a parent.
        sprite->release();
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

Sprite::Sprite() = default;
Sprite::~Sprite() = default;

Sprite* Sprite::create() {
    return build([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& imagePath) {
    return build([&](Sprite* s) { return s->initWithFile(imagePath); });
}

Sprite* Sprite::create(const std::string& imagePath, const Rect& rect) {
    return build([&](Sprite* s) {
        Texture2D* texture = TextureCache::instance().addImage(imagePath);
        // The null check matters because the rect overload accepts a null texture and would report
        // an empty sprite as a success.
        return texture && s->initWithTexture(texture, rect, false);
    });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return build([&](Sprite* s) { return texture && s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return build([&](Sprite* s) { return texture && s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return build([&](Sprite* s) { return frame && s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::instance().getSpriteFrameByName(name);
    if (!frame) {
        log("Sprite: no sprite frame named %s", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

bool Sprite::init() { return initWithTexture(nullptr, Rect(), false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The flips and the frame offset are cleared before setTextureRect, which reads them when it
    // computes the offset position.
    flippedX_ = flippedY_ = false;
    unflippedOffsetInPixels_ = Vec2();
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    Size size = texture->contentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height), false);
}

bool Sprite::initWithFile(const std::string& imagePath) {
    Texture2D* texture = TextureCache::instance().addImage(imagePath);
    return texture && initWithTexture(texture);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated())) return false;
    // The init above used the trimmed size as the content size; this second step brings in the
    // frame's offset and its untrimmed size.
    setSpriteFrame(frame);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    // Setting the same texture again leaves the blend function as it is.
    if (texture_.get() == texture) return;
    texture_ = RefPtr<Texture2D>(texture);
    updateBlendFromTexture();
}

void Sprite::updateBlendFromTexture() {
    if (blendSetByUser_) return;
    // An empty sprite counts as premultiplied, matching the initial value of blend_.
    blend_ = !texture_ || texture_->hasPremultipliedAlpha() ? BlendFunc::alphaPremultiplied()
                                                            : BlendFunc::alphaNonPremultiplied();
}

void Sprite::setBlendFunc(const BlendFunc& blend) {
    blend_ = blend;
    blendSetByUser_ = true;
}

void Sprite::setShaderProgram(GLProgram* program) { program_ = RefPtr<GLProgram>(program); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    rect_ = rect;
    rectRotated_ = rotated;
    // The content size has to be in place first, because updateOffsetPosition centres the rect
    // within it.
    setContentSize(untrimmedSize);
    updateOffsetPosition();
}

// Centres the trimmed rect in the content and shifts it by the frame offset, mirrored for flips.
// With content 100 wide, rect 60 wide and offset 5, x is 5 + 20 = 25, leaving 15 free on the
// right; flipped on x it becomes -5 + 20 = 15, so the margins trade sides.
void Sprite::updateOffsetPosition() {
    Vec2 relative = unflippedOffsetInPixels_;
    if (flippedX_) relative.x = -relative.x;
    if (flippedY_) relative.y = -relative.y;
    const Size& content = getContentSize();
    offsetPosition_.x = relative.x + (content.width - rect_.size.width) / 2;
    offsetPosition_.y = relative.y + (content.height - rect_.size.height) / 2;
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Stored before setTextureRect, which derives offsetPosition_ from it. The flips are not
    // touched, so a mirrored sprite stays mirrored when its frame changes.
    unflippedOffsetInPixels_ = frame->getOffset();
    setTexture(frame->getTexture());
    rectRotated_ = frame->isRotated();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // The unflipped offset goes into the frame, so showing that frame on a flipped sprite does not
    // mirror the offset twice.
    return SpriteFrame::createWithTexture(texture_.get(), rect_, rectRotated_, unflippedOffsetInPixels_,
                                          getContentSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    // Only texture and rect are compared; frames that differ just in rotation, offset or original
    // size count as the same.
    return frame && frame->getTexture() == texture_.get() && frame->getRect() == rect_;
}

void Sprite::setFlippedX(bool flipped) {
    if (flippedX_ == flipped) return;
    flippedX_ = flipped;
    updateOffsetPosition();
}

void Sprite::setFlippedY(bool flipped) {
    if (flippedY_ == flipped) return;
    flippedY_ = flipped;
    updateOffsetPosition();
}

bool Sprite::buildQuad(const AffineTransform& world, RenderVertex out[4]) const {
    // On false, out is left unwritten, so callers must test the result before using it.
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return false;
    float atlasW = float(texture_->pixelsWide());
    float atlasH = float(texture_->pixelsHigh());
    float left, right, top, bottom;
    Vec2 uvBL, uvBR, uvTL, uvTR;
    if (rectRotated_) {
        // The packer turned the frame 90 degrees clockwise: its upright
        // width runs down the atlas.
        left = rect_.origin.x / atlasW;
        // Width and height trade places here because rect_ holds the upright size. A 30 x 50 frame
        // at (10, 20) covers atlas x 10 to 60 and y 20 to 50.
        right = (rect_.origin.x + rect_.size.height) / atlasW;
        top = rect_.origin.y / atlasH;
        bottom = (rect_.origin.y + rect_.size.width) / atlasH;
        // The upright x axis runs along the atlas's vertical axis in this case, so a horizontal
        // flip swaps top and bottom, and a vertical flip swaps left and right.
        if (flippedX_) std::swap(top, bottom);
        if (flippedY_) std::swap(left, right);
        uvBL = Vec2(left, top);
        uvBR = Vec2(left, bottom);
        uvTL = Vec2(right, top);
        uvTR = Vec2(right, bottom);
    } else {
        left = rect_.origin.x / atlasW;
        right = (rect_.origin.x + rect_.size.width) / atlasW;
        top = rect_.origin.y / atlasH;
        bottom = (rect_.origin.y + rect_.size.height) / atlasH;
        if (flippedX_) std::swap(left, right);
        if (flippedY_) std::swap(top, bottom);
        // Atlas v grows downwards while node y grows upwards, so the lower corners take the larger
        // v unless flipped.
        uvBL = Vec2(left, bottom);
        uvBR = Vec2(right, bottom);
        uvTL = Vec2(left, top);
        uvTR = Vec2(right, top);
    }
    float x1 = offsetPosition_.x, y1 = offsetPosition_.y;
    // The upright size serves rotated frames too: the rotation is undone by the texture
    // coordinates alone, not by the corners.
    float x2 = x1 + rect_.size.width, y2 = y1 + rect_.size.height;

    Color3B c = getDisplayedColor();
    unsigned opacity = getDisplayedOpacity();
    Color4B color(c.r, c.g, c.b, uint8_t(opacity));
    // A premultiplied texture needs its tint scaled by opacity as well, or a fading sprite would
    // stay too bright. Red 200 at opacity 128 gives 200 * 128 / 255 = 100, rounded down.
    if (texture_->hasPremultipliedAlpha()) {
        color.r = uint8_t(c.r * opacity / 255);
        color.g = uint8_t(c.g * opacity / 255);
        color.b = uint8_t(c.b * opacity / 255);
    }

    // The corner order is bottom-left, bottom-right, top-left, top-right; each position must keep
    // its matching texture coordinate.
    out[0] = {world.apply(Vec2(x1, y1)), uvBL, color};
    out[1] = {world.apply(Vec2(x2, y1)), uvBR, color};
    out[2] = {world.apply(Vec2(x1, y2)), uvTL, color};
    out[3] = {world.apply(Vec2(x2, y2)), uvTR, color};
    return true;
}

bool Sprite::additiveOf(Color4F* out) const {
    const Color4F& offsets = getAdditiveColor();
    // The offsets are stored on a scale of 255, so 51 becomes 0.2 and -51 becomes -0.2.
    if (!isAdditive(offsets)) return false;
    *out = Color4F(offsets.r / 255.f, offsets.g / 255.f, offsets.b / 255.f, offsets.a / 255.f);
    return true;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    RenderVertex quad[4];
    if (!buildQuad(world, quad)) return;
    QuadCommand command;
    command.texture = GLRenderer::handleOf(texture_.get());
    command.program = GLRenderer::handleOf(program_.get());
    command.blend = blend_;
    command.vertices = quad;
    command.quadCount = 1;
    // Declared outside the condition so that the pointer in the command is still valid when
    // submitQuads runs.
    Color4F additive;
    if (additiveOf(&additive)) command.additive = &additive;
    renderer.submitQuads(command);
}

bool Sprite::isContainsPoint(const Vec2& worldPoint) const {
    // Testing in node space lets the rectangle stay axis-aligned however the sprite is rotated or
    // scaled. The content size includes the trimmed margins, so a point on a transparent border
    // counts as inside.
    Vec2 p = convertToNodeSpace(worldPoint);
    const Size& size = getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(p);
}

}  // namespace engine
