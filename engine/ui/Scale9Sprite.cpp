/*
 * Draws an image stretched over the content size of the node as up to nine quads in one command.
 * The create functions find a texture and the image's rectangle in it, and initWith stores them
 * and starts at the image's own size. Slices are not cached: draw works them out on each call, so
 * changing the insets or the size needs no further step. Image rows count downwards and node rows
 * upwards, so both row arrays are listed from the top.
 */
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"

namespace engine {

Scale9Sprite* Scale9Sprite::create(const std::string& imageFile, const Rect& capInsets) {
    Texture2D* texture = TextureCache::instance().addImage(imageFile);
    if (!texture) return nullptr;
    auto* s = new Scale9Sprite();
    Size size = texture->contentSize();
    s->initWith(texture, Rect(0, 0, size.width, size.height), false, capInsets);
    s->autorelease();
    return s;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !frame->getTexture()) return nullptr;
    auto* s = new Scale9Sprite();
    s->initWith(frame->getTexture(), frame->getRect(), frame->isRotated(), capInsets);
    s->autorelease();
    return s;
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::instance().getSpriteFrameByName(name);
    if (!frame) {
        log("Scale9Sprite: no sprite frame named %s", name.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWith(Texture2D* texture, const Rect& rect, bool rotated, const Rect& capInsets) {
    texture_ = RefPtr<Texture2D>(texture);
    // The size is that of the upright image, even for a rotated frame, which covers height by
    // width pixels in the texture.
    rect_ = rect;
    rotated_ = rotated;
    capInsets_ = capInsets;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(rect.size);
    return true;
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    if (!texture_ || rect_.size.width <= 0 || rect_.size.height <= 0) return;
    const Size content = getContentSize();
    if (content.width <= 0 || content.height <= 0) return;
    const float W = rect_.size.width, H = rect_.size.height;
    Rect caps = capInsets_;
    // The insets give the centre slice, not the border widths. If either side is empty, the middle
    // third is used: a 30 x 60 image gets a centre of 10 x 20 at (10, 20).
    if (caps.size.width <= 0 || caps.size.height <= 0) caps = Rect(W / 3, H / 3, W / 3, H / 3);
    // Image columns and rows (pixels from the rect's top-left), and where
    // they go in the node (from the bottom-left).
    float ix[4] = {0, caps.minX(), caps.maxX(), W};
    float iy[4] = {0, caps.minY(), caps.maxY(), H};  // top to bottom
    // Insets reaching past the image would otherwise sample whatever lies next to it in the
    // texture.
    for (float& v : ix) v = std::clamp(v, 0.f, W);
    for (float& v : iy) v = std::clamp(v, 0.f, H);
    float left = ix[1], right = W - ix[2], top = iy[1], bottom = H - iy[2];
    // Corners shrink together when the content is smaller than them.
    float sx = left + right > content.width ? content.width / (left + right) : 1;
    // Each axis shrinks on its own, so a button that is only too low keeps its full corner widths.
    float sy = top + bottom > content.height ? content.height / (top + bottom) : 1;
    // Caps of 10 and 10 in a width of 15 give sx 0.75 and the columns 0, 7.5, 7.5, 15; the middle
    // one is empty and skipped below.
    float nx[4] = {0, left * sx, content.width - right * sx, content.width};
    float ny[4] = {content.height, content.height - top * sy, bottom * sy, 0};  // top to bottom
    const float tw = float(texture_->pixelsWide()), th = float(texture_->pixelsHigh());
    Color3B c = getDisplayedColor();
    unsigned o = getDisplayedOpacity();
    Color4B color(c.r, c.g, c.b, uint8_t(o));
    // With premultiplied alpha the colour must be scaled by the opacity as well, or a faded sprite
    // would come out too bright: 200 at opacity 128 becomes 100.
    if (texture_->hasPremultipliedAlpha())
        color = Color4B(uint8_t(c.r * o / 255), uint8_t(c.g * o / 255), uint8_t(c.b * o / 255), uint8_t(o));
    // The texture coordinate of an image point (x right, y down in the upright image).
    auto uv = [&](float x, float y) {
        // The upright top-left corner (0, 0) lands H pixels right of the stored origin, at the top
        // right of the stored rectangle.
        if (rotated_)  // stored turned 90 degrees clockwise
            return Vec2((rect_.origin.x + (H - y)) / tw, (rect_.origin.y + x) / th);
        return Vec2((rect_.origin.x + x) / tw, (rect_.origin.y + y) / th);
    };
    RenderVertex quads[9 * 4];
    size_t n = 0;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Empty slices are left out, and n counts only the kept ones, so the vertices stay
            // packed without gaps.
            if (nx[col + 1] - nx[col] <= 0 || ny[row] - ny[row + 1] <= 0) continue;
            RenderVertex* q = &quads[n * 4];
            // Corners go bottom left, bottom right, top left, top right; position and texture
            // coordinate use the same row and column index.
            q[0] = {world.apply(Vec2(nx[col], ny[row + 1])), uv(ix[col], iy[row + 1]), color};
            q[1] = {world.apply(Vec2(nx[col + 1], ny[row + 1])), uv(ix[col + 1], iy[row + 1]), color};
            q[2] = {world.apply(Vec2(nx[col], ny[row])), uv(ix[col], iy[row]), color};
            q[3] = {world.apply(Vec2(nx[col + 1], ny[row])), uv(ix[col + 1], iy[row]), color};
            ++n;
        }
    }
    if (n == 0) return;
    QuadCommand command;
    command.texture = GLRenderer::handleOf(texture_.get());
    // Must agree with the colour scaling above, which tests the same texture flag.
    command.blend = texture_->hasPremultipliedAlpha() ? BlendFunc::alphaPremultiplied()
                                                       : BlendFunc::alphaNonPremultiplied();
    // Points into this function's stack, so it is valid only until draw returns.
    command.vertices = quads;
    command.quadCount = n;
    renderer.submitQuads(command);
}

}  // namespace engine
