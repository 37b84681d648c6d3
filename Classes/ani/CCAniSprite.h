#pragma once
// A sprite that remembers the sprite-frame name it was made from.
#include <string>

#include "engine/sprites/Sprite.h"

namespace an {

class CCAniSprite : public engine::Sprite {
public:
    // The frame of that name from the sprite-frame cache; null when absent.
    static CCAniSprite* createWithSpriteFrameName(const std::string& name);
    // An empty sprite (no texture yet).
    static CCAniSprite* create();

    const std::string& getSpriteFrameName() const { return frameName_; }

protected:
    CCAniSprite() = default;

private:
    std::string frameName_;
};

// An empty animation sprite, autoreleased.
CCAniSprite* createMySprite();

}  // namespace an
