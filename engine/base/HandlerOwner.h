#pragma once
// Owns one script handler for a native callback (an action's function, an
// observer, a scheduler entry): the handler is released through the active
// script engine when the owner goes. Shared by copies of the callback, so
// the last copy releases it. Releasing a handler of a state that has since
// closed is harmless (its id names nothing any more).
#include <memory>

#include "engine/base/ScriptEngine.h"
#include "engine/base/ScriptHandler.h"

namespace engine::script {

class HandlerOwner {
public:
    explicit HandlerOwner(int handler) : handler_(handler) {}
    ~HandlerOwner() {
        if (ScriptEngine* engine = ScriptEngineManager::instance().getScriptEngine()) engine->releaseHandler(handler_);
    }
    HandlerOwner(const HandlerOwner&) = delete;
    HandlerOwner& operator=(const HandlerOwner&) = delete;

    int handler() const { return handler_; }

    static std::shared_ptr<HandlerOwner> share(Handler h) { return std::make_shared<HandlerOwner>(h.id); }

private:
    int handler_;
};

// The active script engine, or null (between a shutdown and the next start).
inline ScriptEngine* activeScriptEngine() { return ScriptEngineManager::instance().getScriptEngine(); }

}  // namespace engine::script
