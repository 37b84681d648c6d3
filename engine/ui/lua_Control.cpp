#include "engine/base/HandlerOwner.h"
#include "engine/base/Values.h"
#include "engine/ui/Control.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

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

}  // namespace

/// Control: a layer that reports touch events to handlers; the states and events are
/// globals (kControlState*, kControlEvent*).
///   registerControlEventHandler: (function(control, event), events mask).
///   unregisterControlEventHandler: drops every handler.
void bindControl(lua_State* L) {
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
}

}  // namespace engine::script
