#pragma once
// A sprite that remembers the sprite-frame name it was made from. The name
// is interned in the animation text pool (xaniStrs.h), where the node
// records of its actor keep it too: an actor of many parts then holds one
// pointer per part instead of a copy of each name.
#include <string>

#include "engine/sprites/Sprite.h"

namespace an {

class CCAniSprite : public engine::Sprite {
public:
    // The frame of that name from the sprite-frame cache; null when absent.
    static CCAniSprite* createWithSpriteFrameName(const std::string& name);
    // An empty sprite (no texture yet).
    static CCAniSprite* create();

    // Pooled; "" for a sprite made empty.
    const char* getSpriteFrameName() const { return frameName_; }

protected:
    CCAniSprite() = default;

private:
    const char* frameName_ = "";
};

// An empty animation sprite, autoreleased.
CCAniSprite* createMySprite();

}  // namespace an
