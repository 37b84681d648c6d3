#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/base/HandlerOwner.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

const char* touchEventName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "cancelled";
}

// The layer owns the handler through its hook: replacing the hook or
// destroying the layer releases it.
void registerTouchHandler(Layer* self, Handler handler) {
    auto owned = HandlerOwner::share(handler);
    self->setTouchHook([owned](TouchPhase phase, const Touch& touch) {
        ScriptEngine* engine = activeScriptEngine();
        if (!engine) return false;
        Array* args = Array::create();
        args->addObject(String::create(touchEventName(phase)));
        args->addObject(Float::create(touch.location.x));
        args->addObject(Float::create(touch.location.y));
        args->addObject(Integer::create(touch.id));
        return engine->executeWithArgs(owned->handler(), args) != 0;
    });
}

void registerKeypadHandler(Layer* self, Handler handler) {
    auto owned = HandlerOwner::share(handler);
    self->setKeypadHook([owned](KeypadKey key) {
        ScriptEngine* engine = activeScriptEngine();
        if (!engine) return;
        Array* args = Array::create();
        args->addObject(String::create(key == KeypadKey::Back ? "backClicked" : "menuClicked"));
        engine->executeWithArgs(owned->handler(), args);
    });
}

}  // namespace

/// Layer: a node that takes touches and keys.
///   registerScriptTouchHandler: function(event, x, y, id), event "began", "moved", "ended" or
///     "cancelled", x and y in world coordinates; a true answer to "began" claims the touch.
///   registerScriptKeypadHandler: function(key), key "backClicked" or "menuClicked" (with
///     setKeypadEnabled(true)).
void bindLayer(lua_State* L) {
    Module(L).klass<Layer>("Layer").base<Node>()
        .fn("create", &Layer::create)
        .fn("setTouchEnabled", &Layer::setTouchEnabled)
        .fn("isTouchEnabled", &Layer::isTouchEnabled)
        .fn("setTouchPriority", &Layer::setTouchPriority)
        .fn("getTouchPriority", &Layer::getTouchPriority)
        .fn("setSwallowsTouches", &Layer::setSwallowsTouches)
        .fn("isSwallowsTouches", &Layer::isSwallowsTouches)
        .method("registerScriptTouchHandler", &registerTouchHandler)
        .method("unregisterScriptTouchHandler", [](Layer* self) { self->setTouchHook(nullptr); })
        .fn("setKeypadEnabled", &Layer::setKeypadEnabled)
        .fn("isKeypadEnabled", &Layer::isKeypadEnabled)
        .method("registerScriptKeypadHandler", &registerKeypadHandler)
        .method("unregisterScriptKeypadHandler", [](Layer* self) { self->setKeypadHook(nullptr); });
}

}  // namespace engine::script
