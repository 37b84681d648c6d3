/*
 * Creates sprites either from a cached frame, keeping the frame's name, or empty; both return an
 * autoreleased sprite, or null when its initialisation fails.
 */
#include "ani/CCAniSprite.h"

#include "ani/xaniStrings/xaniStrs.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace an {

CCAniSprite* CCAniSprite::createWithSpriteFrameName(const std::string& name) {
    engine::SpriteFrame* frame = engine::SpriteFrameCache::instance().getSpriteFrameByName(name);
    if (!frame) return nullptr;
    auto* sprite = new CCAniSprite();
    if (!sprite->initWithSpriteFrame(frame)) {
        delete sprite;
        return nullptr;
    }
    // The pooled pointer is stored because the buffer of the name argument may be gone once the
    // caller's string ends.
    sprite->frameName_ = xaniStrs::Get(name.c_str());
    sprite->autorelease();
    return sprite;
}

CCAniSprite* CCAniSprite::create() {
    auto* sprite = new CCAniSprite();
    if (!sprite->init()) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

CCAniSprite* createMySprite() { return CCAniSprite::create(); }

}  // namespace an
