#pragma once
// A nine-slice sprite: the image is cut by the cap insets into three rows
// and columns; the corners keep their size, the edges stretch along one
// axis and the centre along both, so the image fills any content size.
// Colour and opacity tint it as they tint a sprite.
#include <string>

#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

class Scale9Sprite : public Node {
public:
    // Autoreleased; null when the image or frame is missing. Empty insets
    // (the default) cut the image in equal thirds.
    static Scale9Sprite* create(const std::string& imageFile, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect());

    void setCapInsets(const Rect& insets) { capInsets_ = insets; }
    const Rect& getCapInsets() const { return capInsets_; }
    // The size it is drawn at (the content size).
    void setPreferredSize(const Size& size) { setContentSize(size); }
    const Size& getPreferredSize() const { return getContentSize(); }
    const Size& getOriginalSize() const { return rect_.size; }
    Texture2D* getTexture() const { return texture_.get(); }

    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    Scale9Sprite() = default;
    bool initWith(Texture2D* texture, const Rect& rect, bool rotated, const Rect& capInsets);

private:
    RefPtr<Texture2D> texture_;
    Rect rect_;  // in the texture, pixels
    bool rotated_ = false;
    Rect capInsets_;
};

}  // namespace engine
