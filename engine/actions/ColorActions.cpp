/*
 * Tweens colour, opacity and additive colour offsets on a node. startWithTarget fixes the starting
 * values, mostly by reading them from the node, and update then writes a blend of start and end
 * for a progress t, so the result depends on t and not on earlier updates. Byte channels go
 * through lerpByte and float offsets through lerpOffset. startWithTarget has to run before update,
 * which does nothing without a target.
 */
#include "engine/actions/ColorActions.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

// The result is cast to a byte without clamping, so t has to stay within 0 … 1. From 200 to 100 at
// t = 0.25 gives 200 - 25 = 175.
uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
    return static_cast<uint8_t>(std::lround(from + (static_cast<int>(to) - from) * t));
}
// The end is returned directly because from + (to - from) * t can miss it by a float rounding
// error.
float lerpOffset(float from, float to, float t) { return t >= 1 ? to : from + (to - from) * t; }

void applyColorTransform(Node* target, const Color4B& startColor, const Color4F& startOffsets,
                         const Color4B& endColor, const Color4F& endOffsets, float t) {
    target->setColor(Color3B(lerpByte(startColor.r, endColor.r, t), lerpByte(startColor.g, endColor.g, t),
                             lerpByte(startColor.b, endColor.b, t)));
    target->setOpacity(lerpByte(startColor.a, endColor.a, t));
    target->setAdditiveColor(Color4F(lerpOffset(startOffsets.r, endOffsets.r, t),
                                     lerpOffset(startOffsets.g, endOffsets.g, t),
                                     lerpOffset(startOffsets.b, endOffsets.b, t),
                                     lerpOffset(startOffsets.a, endOffsets.a, t)));
}

TintTo* TintTo::create(float duration, const Color3B& color) { return autoreleased(new TintTo(duration, color)); }

TintTo* TintTo::create(float duration, const Color4B& from, const Color4F& to) {
    return autoreleased(new TintTo(duration, from, to));
}

namespace {
// The negated test also sends NaN to 0, which must not reach the cast. A value of 0.5 gives 127.5,
// rounded to 128.
uint8_t unitToByte(float v) {
    if (!(v > 0)) return 0;
    return v >= 1 ? 255 : static_cast<uint8_t>(std::lround(v * 255));
}
}  // namespace

TintTo::TintTo(float duration, const Color4B& from, const Color4F& to)
    : IntervalAction(duration),
      end_(unitToByte(to.r), unitToByte(to.g), unitToByte(to.b)),
      withStart_(true),
      from_(from),
      endOpacity_(unitToByte(to.a)) {}

TintTo* TintTo::clone() const {
    // The two forms are cloned separately, since the plain one must leave opacity alone. Dividing
    // the end bytes by 255 is undone by unitToByte's rounding, so the copy ends on the same bytes.
    if (!withStart_) return create(duration_, end_);
    return create(duration_, from_, Color4F(end_.r / 255.f, end_.g / 255.f, end_.b / 255.f, endOpacity_ / 255.f));
}

void TintTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // With a given start the node is set at once, so it shows that colour and opacity even before
    // the first update.
    if (withStart_) {
        start_ = Color3B(from_.r, from_.g, from_.b);
        startOpacity_ = from_.a;
        target->setColor(start_);
        target->setOpacity(startOpacity_);
    } else {
        start_ = target->getColor();
    }
}

void TintTo::update(float t) {
    if (!target_) return;
    target_->setColor(Color3B(lerpByte(start_.r, end_.r, t), lerpByte(start_.g, end_.g, t),
                              lerpByte(start_.b, end_.b, t)));
    if (withStart_) target_->setOpacity(lerpByte(startOpacity_, endOpacity_, t));
}

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return autoreleased(new FadeTo(duration, opacity)); }
FadeTo* FadeTo::clone() const { return create(duration_, end_); }

void FadeTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    // Read at each start, so a repeated fade begins from whatever opacity the previous run left.
    start_ = target->getOpacity();
}

void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(start_, end_, t));
}

FadeIn* FadeIn::create(float duration) { return autoreleased(new FadeIn(duration)); }
FadeIn* FadeIn::clone() const { return create(duration_); }
FadeOut* FadeOut::create(float duration) { return autoreleased(new FadeOut(duration)); }
FadeOut* FadeOut::clone() const { return create(duration_); }

ColorTransformTo* ColorTransformTo::create(float duration, const Color4B& multiplier,
                                           const Color4F& offsets) {
    return autoreleased(new ColorTransformTo(duration, multiplier, offsets));
}
ColorTransformTo* ColorTransformTo::clone() const { return create(duration_, endColor_, endOffsets_); }

void ColorTransformTo::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    const Color3B& c = target->getColor();
    // Opacity travels as the alpha of the start colour, matching how applyColorTransform unpacks
    // it.
    startColor_ = Color4B(c.r, c.g, c.b, target->getOpacity());
    startOffsets_ = target->getAdditiveColor();
}

void ColorTransformTo::update(float t) {
    if (target_) applyColorTransform(target_, startColor_, startOffsets_, endColor_, endOffsets_, t);
}

}  // namespace engine
