#pragma once
// Plays an Animation on a sprite: each frame shows for its share of the
// action's duration (the animation's duration times its loops). With the
// animation's restore option the sprite gets back the frame it showed
// before, when the action stops.
#include "engine/actions/Action.h"
#include "engine/base/Ref.h"
#include "engine/sprites/Animation.h"

namespace engine {

class Sprite;
class SpriteFrame;

class Animate : public IntervalAction {
public:
    // Autoreleased; null for a null animation.
    static Animate* create(Animation* animation);
    explicit Animate(Animation* animation);
    Animate* clone() const override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    Animation* getAnimation() const { return animation_.get(); }

private:
    RefPtr<Animation> animation_;
    std::vector<float> splitTimes_;  // start of each frame, 0 … 1 of one loop
    RefPtr<SpriteFrame> originalFrame_;
    Sprite* sprite_ = nullptr;  // the target as a sprite, from startWithTarget
    int nextFrame_ = 0;
    unsigned executedLoops_ = 0;
};

}  // namespace engine
