#pragma once
// Timed changes of colour and opacity.
#include "engine/actions/Action.h"
#include "engine/base/Geometry.h"

namespace engine {

class Node;

// A byte from `from` to `to` at progress t, rounded.
uint8_t lerpByte(uint8_t from, uint8_t to, float t);
// An offset from `from` to `to`, exactly `to` from t = 1 on.
float lerpOffset(float from, float to, float t);
// What ColorTransformTo writes at progress t: colour, opacity and offsets.
void applyColorTransform(Node* target, const Color4B& startColor, const Color4F& startOffsets,
                         const Color4B& endColor, const Color4F& endOffsets, float t);

class TintTo : public IntervalAction {
public:
    static TintTo* create(float duration, const Color3B& color);
    // The variant with a start: colour and opacity go from `from` (set on
    // the target when the action starts) to `to`, whose channels are 0 … 1
    // (alpha is the opacity).
    static TintTo* create(float duration, const Color4B& from, const Color4F& to);
    TintTo(float duration, const Color3B& color) : IntervalAction(duration), end_(color) {}
    TintTo(float duration, const Color4B& from, const Color4F& to);
    TintTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B end_;
    Color3B start_;
    bool withStart_ = false;
    Color4B from_;
    uint8_t startOpacity_ = 255, endOpacity_ = 255;
};

class FadeTo : public IntervalAction {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    FadeTo(float duration, uint8_t opacity) : IntervalAction(duration), end_(opacity) {}
    FadeTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    uint8_t end_;
    uint8_t start_ = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    explicit FadeIn(float duration) : FadeTo(duration, 255) {}
    FadeIn* clone() const override;
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    explicit FadeOut(float duration) : FadeTo(duration, 0) {}
    FadeOut* clone() const override;
};

// Tweens colour, opacity and the additive colour offsets together, from the
// values on the target when it starts.
class ColorTransformTo : public IntervalAction {
public:
    static ColorTransformTo* create(float duration, const Color4B& multiplier, const Color4F& offsets);
    ColorTransformTo(float duration, const Color4B& multiplier, const Color4F& offsets)
        : IntervalAction(duration), endColor_(multiplier), endOffsets_(offsets) {}
    ColorTransformTo* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color4B endColor_;
    Color4F endOffsets_;
    Color4B startColor_;
    Color4F startOffsets_;
};

}  // namespace engine
