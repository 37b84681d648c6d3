/*
 * Builds, measures and copies frame animations. Frames hold counted references to their sprite
 * frames, and durations are summed from the frame list on demand, so later additions count at
 * once.
 */
#include "engine/sprites/Animation.h"

namespace engine {

Animation* Animation::create() { return autoreleased(new Animation()); }

// Each frame gets one delay unit: four frames at 0.25 last one second per loop.
Animation* Animation::createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned loops) {
    Animation* a = create();
    for (SpriteFrame* f : frames) a->addSpriteFrame(f);
    a->delayPerUnit_ = delayPerUnit;
    a->loops_ = loops;
    return a;
}

// A null frame is skipped and takes no time.
void Animation::addSpriteFrame(SpriteFrame* frame, float delayUnits) {
    if (frame) frames_.push_back({RefPtr<SpriteFrame>(frame), delayUnits});
}

float Animation::getTotalDelayUnits() const {
    float total = 0;
    for (const auto& f : frames_) total += f.delayUnits;
    return total;
}

// The copy has its own frame list but shares the sprite frames.
Animation* Animation::clone() const {
    Animation* a = create();
    a->frames_ = frames_;
    a->delayPerUnit_ = delayPerUnit_;
    a->loops_ = loops_;
    a->restoreOriginalFrame_ = restoreOriginalFrame_;
    return a;
}

}  // namespace engine
