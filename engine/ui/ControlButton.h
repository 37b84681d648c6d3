#pragma once
// A push button: a nine-slice background and a title label per state
// (normal, highlighted, disabled, selected; a state without its own falls
// back to normal), sized to the title plus margins or to a preferred size.
#include <map>
#include <string>

#include "engine/base/Ref.h"
#include "engine/label/LabelTTF.h"
#include "engine/ui/Control.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {

class ControlButton : public Control {
public:
    // All autoreleased, null on failure.
    static ControlButton* create();
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(LabelTTF* label, Scale9Sprite* background);
    static ControlButton* create(Scale9Sprite* background);
    bool initWithLabelAndBackground(LabelTTF* label, Scale9Sprite* background);

    void setTitleForState(const std::string& title, ControlState state);
    std::string getTitleForState(ControlState state) const;
    void setTitleColorForState(const Color3B& color, ControlState state);
    Color3B getTitleColorForState(ControlState state) const;
    void setBackgroundSpriteForState(Scale9Sprite* sprite, ControlState state);
    Scale9Sprite* getBackgroundSpriteForState(ControlState state) const;

    std::string getCurrentTitle() const { return getTitleForState(getState()); }
    LabelTTF* getTitleLabel() const { return label_.get(); }
    Scale9Sprite* getBackgroundSprite() const { return current_; }

    // Zero: sized from the title and the margins.
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return preferredSize_; }
    void setMargins(float horizontal, float vertical);
    // Grows a little while pressed (on by default).
    void setZoomOnTouchDown(bool zoom) { zoomOnTouchDown_ = zoom; }
    bool getZoomOnTouchDown() const { return zoomOnTouchDown_; }

    void setHighlighted(bool highlighted) override;

protected:
    ControlButton() = default;
    void needsLayout() override;
    template <class F>
    static ControlButton* build(F init);

private:
    RefPtr<LabelTTF> label_;
    std::map<ControlState, std::string> titles_;
    std::map<ControlState, Color3B> titleColors_;
    std::map<ControlState, RefPtr<Scale9Sprite>> backgrounds_;
    Scale9Sprite* current_ = nullptr;  // the background shown (a child)
    Size preferredSize_;
    float marginH_ = 12, marginV_ = 4;
    bool zoomOnTouchDown_ = true;
    bool laidOut_ = false;
};

}  // namespace engine
