#pragma once
// The script handler of a web layer (WebView, KESOLogin): owned by the
// layer, called with one argument, the page's message, as often as
// messages come. 0 means none: messages are dropped.
#include <memory>

#include "engine/base/Values.h"
#include "engine/base/HandlerOwner.h"

namespace varn {

class PageMessageHandler {
public:
    void set(int handler) {
        owner_ = handler > 0 ? std::make_shared<engine::script::HandlerOwner>(handler) : nullptr;
    }
    void deliver(engine::String* message) const {
        engine::ScriptEngine* engine = engine::script::activeScriptEngine();
        if (!owner_ || !engine) return;
        // A copy: the handler may drop the layer, and this slot with it.
        std::shared_ptr<engine::script::HandlerOwner> owner = owner_;
        engine::Array* args = engine::Array::create();
        args->addObject(message);
        engine->executeWithArgs(owner->handler(), args);
    }

private:
    std::shared_ptr<engine::script::HandlerOwner> owner_;
};

}  // namespace varn
