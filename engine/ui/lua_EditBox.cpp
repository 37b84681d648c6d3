#include <algorithm>

#include "engine/base/HandlerOwner.h"
#include "engine/base/Values.h"
#include "engine/ui/EditBox.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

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

/// EditBox: a text field; input modes, flags and return types are globals
/// (kEditBoxInputMode*, kEditBoxInputFlag*, kKeyboardReturnType*).
///   create: (size [, background]).
///   registerScriptEditBoxHandler: function(eventName, box), eventName "began", "changed",
///     "ended" or "return".
///   setInputMode, setInputFlag, setReturnType: a value out of range is clamped into it.
void bindEditBox(lua_State* L) {
    Module m(L);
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
}

}  // namespace engine::script
