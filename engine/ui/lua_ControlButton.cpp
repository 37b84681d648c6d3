#include "engine/ui/ControlButton.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

ControlState stateOf(int value) {
    switch (value) {
        case kControlStateHighlighted: return kControlStateHighlighted;
        case kControlStateDisabled: return kControlStateDisabled;
        case kControlStateSelected: return kControlStateSelected;
        default: return kControlStateNormal;
    }
}

}  // namespace

/// ControlButton: a push button with a title and a background per state.
///   *ForState: an unknown state is the normal state.
void bindControlButton(lua_State* L) {
    Module(L).klass<ControlButton>("ControlButton").base<Control>()
        .fn("create", [] { return ControlButton::create(); })
        .fn("create", [](Scale9Sprite* background) { return ControlButton::create(background); })
        .fn("create", [](LabelTTF* label, Scale9Sprite* background) { return ControlButton::create(label, background); })
        .fn("create", [](const std::string& title, const std::string& font, float size) { return ControlButton::create(title, font, size); })
        .method("setTitleForState", [](ControlButton* self, const std::string& t, int s) { self->setTitleForState(t, stateOf(s)); })
        .method("getTitleForState", [](ControlButton* self, int s) { return self->getTitleForState(stateOf(s)); })
        .method("setTitleColorForState", [](ControlButton* self, const Color3B& c, int s) { self->setTitleColorForState(c, stateOf(s)); })
        .method("getTitleColorForState", [](ControlButton* self, int s) { return self->getTitleColorForState(stateOf(s)); })
        .method("setBackgroundSpriteForState", [](ControlButton* self, Scale9Sprite* sprite, int s) {
            self->setBackgroundSpriteForState(sprite, stateOf(s));
        })
        .fn("getCurrentTitle", &ControlButton::getCurrentTitle)
        .fn("getTitleLabel", &ControlButton::getTitleLabel)
        .fn("getBackgroundSprite", &ControlButton::getBackgroundSprite)
        .fn("setPreferredSize", &ControlButton::setPreferredSize)
        .fn("getPreferredSize", &ControlButton::getPreferredSize)
        .fn("setMargins", &ControlButton::setMargins)
        .fn("setZoomOnTouchDown", &ControlButton::setZoomOnTouchDown)
        .fn("getZoomOnTouchDown", &ControlButton::getZoomOnTouchDown);
}

}  // namespace engine::script
