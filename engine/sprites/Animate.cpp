#include "engine/sprites/Animate.h"

#include <algorithm>

#include "engine/sprites/Sprite.h"

namespace engine {

Animate* Animate::create(Animation* animation) {
    if (!animation) return nullptr;
    auto* a = new Animate(animation);
    a->autorelease();
    return a;
}

Animate::Animate(Animation* animation)
    : IntervalAction(animation->getDuration() * float(animation->getLoops() ? animation->getLoops() : 1)),
      animation_(animation) {
    computeSplitTimes();
}

void Animate::computeSplitTimes() {
    splitTimes_.clear();
    float total = animation_->getTotalDelayUnits();
    float accumulated = 0;
    for (const AnimationFrame& frame : animation_->getFrames()) {
        splitTimes_.push_back(total > 0 ? accumulated / total : 0);
        accumulated += frame.delayUnits;
    }
}

Animate* Animate::clone() const { return autoreleased(new Animate(animation_->clone())); }

void Animate::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Frames added to the animation since the action was made play too.
    computeSplitTimes();
    auto* sprite = dynamic_cast<Sprite*>(target);
    sprite_ = sprite;
    originalFrame_ = RefPtr<SpriteFrame>(sprite && animation_->getRestoreOriginalFrame() ? sprite->getSpriteFrame()
                                                                                         : nullptr);
    nextFrame_ = 0;
    executedLoops_ = 0;
}

void Animate::stop() {
    auto* sprite = dynamic_cast<Sprite*>(target_);
    if (sprite && originalFrame_) sprite->setSpriteFrame(originalFrame_.get());
    originalFrame_.reset();
    IntervalAction::stop();
}

void Animate::update(float t) {
    // The target's sprite as found at the start (a cast per step costs more
    // than the step itself on sprites of derived classes).
    Sprite* sprite = target_ == sprite_ ? sprite_ : dynamic_cast<Sprite*>(target_);
    const auto& frames = animation_->getFrames();
    if (!sprite || frames.empty()) return;
    // Frames added while it runs wait for the next start.
    const int frameCount = int(std::min(frames.size(), splitTimes_.size()));
    if (frameCount == 0) return;
    unsigned loops = animation_->getLoops() ? animation_->getLoops() : 1;
    if (t < 1.0f) {
        t *= float(loops);
        unsigned loop = unsigned(t);
        if (loop > executedLoops_) {
            nextFrame_ = 0;
            executedLoops_ = loop;
        }
        t -= float(loop);
    } else {
        // The last step shows the last frame, whatever the rounding.
        sprite->setSpriteFrame(frames[size_t(frameCount - 1)].spriteFrame.get());
        nextFrame_ = frameCount;
        return;
    }
    for (int i = nextFrame_; i < frameCount; ++i) {
        if (splitTimes_[size_t(i)] > t) break;
        sprite->setSpriteFrame(frames[size_t(i)].spriteFrame.get());
        nextFrame_ = i + 1;
    }
}

}  // namespace engine
