// Script surface of the nine-slice sprite, the controls, the push button
// and the edit box, with their script handlers:
//   control:registerControlEventHandler(function(control, event) end, events)
//   box:registerScriptEditBoxHandler(function(eventName, box) end)
// with eventName "began", "changed", "ended" or "return". Also
// Director:injectText for scripted typing.
#include "engine/base/HandlerOwner.h"
#include "engine/base/Values.h"
#include "engine/director/Director.h"
#include "engine/platform/TextInput.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"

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

void registerControlEventHandler(Control* control, Handler handler, int events) {
    auto owned = HandlerOwner::share(handler);
    control->addHandler(uint32_t(events), [owned](Control* sender, ControlEvent event) {
        ScriptEngine* engine = activeScriptEngine();
        if (!engine) return;
        Array* args = Array::create();
        args->addObject(sender);
        args->addObject(Integer::create(int(event)));
        engine->executeWithArgs(owned->handler(), args);
    });
}

void registerEditBoxHandler(EditBox* box, Handler handler) {
    auto owned = HandlerOwner::share(handler);
    box->setEventHandler([owned](const std::string& event, EditBox* sender) {
        ScriptEngine* engine = activeScriptEngine();
        if (!engine) return;
        Array* args = Array::create();
        args->addObject(String::create(event));
        args->addObject(sender);
        engine->executeWithArgs(owned->handler(), args);
    });
}

}  // namespace

void bindControls(lua_State* L) {
    Module m(L);
    m.constant("kControlStateNormal", kControlStateNormal)
        .constant("kControlStateHighlighted", kControlStateHighlighted)
        .constant("kControlStateDisabled", kControlStateDisabled)
        .constant("kControlStateSelected", kControlStateSelected)
        .constant("kControlEventTouchDown", kControlEventTouchDown)
        .constant("kControlEventTouchDragInside", kControlEventTouchDragInside)
        .constant("kControlEventTouchDragOutside", kControlEventTouchDragOutside)
        .constant("kControlEventTouchDragEnter", kControlEventTouchDragEnter)
        .constant("kControlEventTouchDragExit", kControlEventTouchDragExit)
        .constant("kControlEventTouchUpInside", kControlEventTouchUpInside)
        .constant("kControlEventTouchUpOutside", kControlEventTouchUpOutside)
        .constant("kControlEventTouchCancel", kControlEventTouchCancel)
        .constant("kControlEventValueChanged", kControlEventValueChanged);
    m.constant("kEditBoxInputModeAny", 0.0).constant("kEditBoxInputModeEmailAddr", 1)
        .constant("kEditBoxInputModeNumeric", 2).constant("kEditBoxInputModePhoneNumber", 3)
        .constant("kEditBoxInputModeUrl", 4).constant("kEditBoxInputModeDecimal", 5)
        .constant("kEditBoxInputModeSingleLine", 6);
    m.constant("kEditBoxInputFlagPassword", 0.0).constant("kEditBoxInputFlagSensitive", 1)
        .constant("kEditBoxInputFlagInitialCapsWord", 2).constant("kEditBoxInputFlagInitialCapsSentence", 3)
        .constant("kEditBoxInputFlagInitialCapsAllCharacters", 4);
    m.constant("kKeyboardReturnTypeDefault", 0.0).constant("kKeyboardReturnTypeDone", 1)
        .constant("kKeyboardReturnTypeSend", 2).constant("kKeyboardReturnTypeSearch", 3)
        .constant("kKeyboardReturnTypeGo", 4);

    m.klass<Scale9Sprite>("Scale9Sprite").base<Node>()
        .fn("create", [](const std::string& file, std::optional<Rect> caps) { return Scale9Sprite::create(file, caps.value_or(Rect())); })
        .fn("createWithSpriteFrameName", [](const std::string& name, std::optional<Rect> caps) {
            return Scale9Sprite::createWithSpriteFrameName(name, caps.value_or(Rect()));
        })
        .fn("setCapInsets", &Scale9Sprite::setCapInsets)
        .fn("getCapInsets", &Scale9Sprite::getCapInsets)
        .fn("setPreferredSize", &Scale9Sprite::setPreferredSize)
        .fn("getPreferredSize", &Scale9Sprite::getPreferredSize)
        .fn("getOriginalSize", &Scale9Sprite::getOriginalSize);

    m.klass<Control>("Control").base<Layer>()
        .fn("setEnabled", &Control::setEnabled)
        .fn("isEnabled", &Control::isEnabled)
        .fn("setSelected", &Control::setSelected)
        .fn("isSelected", &Control::isSelected)
        .fn("setHighlighted", &Control::setHighlighted)
        .fn("isHighlighted", &Control::isHighlighted)
        .method("getState", [](Control* self) { return int(self->getState()); })
        .method("sendActionsForControlEvents", [](Control* self, int events) { self->sendActionsForControlEvents(uint32_t(events)); })
        .method("registerControlEventHandler", &registerControlEventHandler)
        .method("unregisterControlEventHandler", [](Control* self) { self->removeAllHandlers(); });

    m.klass<ControlButton>("ControlButton").base<Control>()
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

    m.klass<EditBox>("EditBox").base<Control>()
        .fn("create", [](const Size& size, std::optional<Scale9Sprite*> bg) { return EditBox::create(size, bg.value_or(nullptr)); })
        .fn("setText", &EditBox::setText)
        .fn("getText", &EditBox::getText)
        .fn("setPlaceHolder", &EditBox::setPlaceHolder)
        .fn("getPlaceHolder", &EditBox::getPlaceHolder)
        .fn("setMaxLength", &EditBox::setMaxLength)
        .fn("getMaxLength", &EditBox::getMaxLength)
        .method("setInputMode", [](EditBox* self, int mode) { self->setInputMode(EditBoxInputMode(std::clamp(mode, 0, 6))); })
        .method("getInputMode", [](EditBox* self) { return int(self->getInputMode()); })
        .method("setInputFlag", [](EditBox* self, int flag) { self->setInputFlag(EditBoxInputFlag(std::clamp(flag, 0, 4))); })
        .method("getInputFlag", [](EditBox* self) { return int(self->getInputFlag()); })
        .method("setReturnType", [](EditBox* self, int type) { self->setReturnType(EditBoxReturnType(std::clamp(type, 0, 4))); })
        .method("getReturnType", [](EditBox* self) { return int(self->getReturnType()); })
        .fn("setFont", &EditBox::setFont)
        .fn("setFontColor", &EditBox::setFontColor)
        .fn("setPlaceholderFontColor", &EditBox::setPlaceholderFontColor)
        .fn("openKeyboard", &EditBox::openKeyboard)
        .fn("closeKeyboard", &EditBox::closeKeyboard)
        .fn("isKeyboardOpen", &EditBox::isKeyboardOpen)
        .method("registerScriptEditBoxHandler", &registerEditBoxHandler)
        .method("unregisterScriptEditBoxHandler", [](EditBox* self) { self->setEventHandler(nullptr); });

    // Scripted typing (demos, script tests): text for the field that has the
    // keyboard, as the platform delivers it (a line feed in a single-line
    // field is the return key); nothing happens when no field has it.
    m.klass<Director>("Director").method("injectText", [](Director*, const std::string& text) {
        textinput::insertText(text.data(), text.size());
    });
}

}  // namespace engine::script
