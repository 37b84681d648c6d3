/*
 * Keeps titles, colours and backgrounds in maps by state and shows the entries of the current
 * state on one label and one background child. The setters only store a value and call
 * needsLayout, which does the choosing, swapping, sizing and placing. The flag setters of Control
 * end in the same needsLayout, so a press changes the look without further code here.
 */
#include "engine/ui/ControlButton.h"

#include <algorithm>

#include "engine/actions/IntervalActions.h"

namespace engine {

namespace {
// Marks the zoom, so that setHighlighted can stop it without touching other actions on the button.
constexpr int kZoomActionTag = 0xC0B7;

}  // namespace

// Runs the base init, then the given one. The reference from new is given up either way, by
// release on failure and autorelease on success, so a caller who keeps the button must retain it.
template <class F>
ControlButton* ControlButton::build(F init) {
    auto* button = new ControlButton();
    if (!button->init() || !init(button)) {
        button->release();
        return nullptr;
    }
    button->autorelease();
    return button;
}

ControlButton* ControlButton::create() {
    return build([](ControlButton* b) { return b->initWithLabelAndBackground(nullptr, nullptr); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    LabelTTF* label = LabelTTF::create(title, fontName, fontSize);
    // A null label passed on would be replaced by an empty one, and the failure would go
    // unnoticed.
    if (!label) return nullptr;
    return build([&](ControlButton* b) { return b->initWithLabelAndBackground(label, nullptr); });
}

ControlButton* ControlButton::create(LabelTTF* label, Scale9Sprite* background) {
    return build([&](ControlButton* b) { return b->initWithLabelAndBackground(label, background); });
}

ControlButton* ControlButton::create(Scale9Sprite* background) {
    return build([&](ControlButton* b) { return b->initWithLabelAndBackground(nullptr, background); });
}

bool ControlButton::initWithLabelAndBackground(LabelTTF* label, Scale9Sprite* background) {
    if (!label) label = LabelTTF::create("", "", 20);
    if (!label) return false;
    label_ = RefPtr<LabelTTF>(label);
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    addChild(label, 1);
    // needsLayout overwrites the label from the maps, so the label's own text and colour are
    // stored first as the normal state; otherwise they would be lost.
    titles_[kControlStateNormal] = label->getString();
    titleColors_[kControlStateNormal] = label->getColor();
    if (background) backgrounds_[kControlStateNormal] = RefPtr<Scale9Sprite>(background);
    // Until this is set needsLayout returns at once, so no layout runs before the label and the
    // normal entries exist.
    laidOut_ = true;
    needsLayout();
    return true;
}

void ControlButton::setTitleForState(const std::string& title, ControlState state) {
    titles_[state] = title;
    needsLayout();
}

std::string ControlButton::getTitleForState(ControlState state) const {
    auto it = titles_.find(state);
    if (it == titles_.end()) it = titles_.find(kControlStateNormal);
    return it == titles_.end() ? std::string() : it->second;
}

void ControlButton::setTitleColorForState(const Color3B& color, ControlState state) {
    titleColors_[state] = color;
    needsLayout();
}

Color3B ControlButton::getTitleColorForState(ControlState state) const {
    auto it = titleColors_.find(state);
    if (it == titleColors_.end()) it = titleColors_.find(kControlStateNormal);
    return it == titleColors_.end() ? Color3B::white() : it->second;
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, ControlState state) {
    // Null erases the entry instead of storing it, so the state falls back to the normal
    // background.
    if (sprite) backgrounds_[state] = RefPtr<Scale9Sprite>(sprite);
    else backgrounds_.erase(state);
    needsLayout();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(ControlState state) const {
    auto it = backgrounds_.find(state);
    if (it == backgrounds_.end()) it = backgrounds_.find(kControlStateNormal);
    return it == backgrounds_.end() ? nullptr : it->second.get();
}

void ControlButton::setPreferredSize(const Size& size) {
    preferredSize_ = size;
    needsLayout();
}

void ControlButton::setMargins(float horizontal, float vertical) {
    marginH_ = std::max(0.f, horizontal);
    marginV_ = std::max(0.f, vertical);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    if (!zoomOnTouchDown_) return;
    // A quick release would otherwise leave the press zoom running against the new one, both
    // setting the scale.
    stopActionByTag(kZoomActionTag);
    Action* zoom = ScaleTo::create(0.05f, highlighted ? 1.1f : 1.0f);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
}

void ControlButton::needsLayout() {
    if (!laidOut_ || !label_) return;
    const ControlState state = getState();
    label_->setString(getTitleForState(state));
    label_->setColor(getTitleColorForState(state));
    Scale9Sprite* background = getBackgroundSpriteForState(state);
    // A sprite that serves both states stays in place. On a change the old one leaves first, so
    // two backgrounds never show together.
    if (background != current_) {
        if (current_) current_->removeFromParent();
        current_ = background;
        if (current_) addChild(current_, 0);
    }
    // Read after setString, because the title decides the size.
    Size labelSize = label_->getContentSize();
    Size size = preferredSize_;
    // One missing dimension is enough for automatic sizing. A 100 x 20 title with margins 12 and 4
    // gives 124 x 28; with a background, a preferred size of 200 x 0 then raises the width to 200
    // and leaves the height at 28.
    if (size.width <= 0 || size.height <= 0) {
        size = Size(labelSize.width + 2 * marginH_, labelSize.height + 2 * marginV_);
        if (current_) {
            size.width = std::max(size.width, preferredSize_.width);
            size.height = std::max(size.height, preferredSize_.height);
        }
    }
    setContentSize(size);
    label_->setPosition(size.width / 2, size.height / 2);
    if (current_) {
        current_->setPreferredSize(size);
        current_->setPosition(size.width / 2, size.height / 2);
    }
}

}  // namespace engine
