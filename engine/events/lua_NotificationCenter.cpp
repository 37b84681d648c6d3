/*
 * Lets Lua functions observe and post native notifications. A registered handler is wrapped in a
 * C++ callback, which the center keeps under the script's target and which forwards each post to
 * the script engine.
 */
#include <memory>

#include "engine/base/Values.h"
#include "engine/events/NotificationCenter.h"
#include "engine/script/LuaBinding.h"
#include "engine/base/HandlerOwner.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

void addScriptObserver(NotificationCenter* self, Ref* target, const std::string& name, Handler handler) {
    // The callback captures this shared owner, so the handler stays owned for as long as any copy
    // of the callback exists.
    auto owned = HandlerOwner::share(handler);
    self->addObserver(target, name, [owned](Ref* object) {
        ScriptEngine* engine = activeScriptEngine();
        // A post can arrive while no script engine is active; it is then dropped.
        if (!engine) return;
        Array* args = Array::create();
        // Without an object the handler is called with an empty argument list.
        if (object) args->addObject(object);
        engine->executeWithArgs(owned->handler(), args);
    });
}

}  // namespace

/// NotificationCenter: named notifications; observers are Lua functions.
void bindNotificationCenter(lua_State* L) {
    Module(L).klass<NotificationCenter>("NotificationCenter")
        .fn("getInstance", [] { return &NotificationCenter::instance(); })
        .method("addObserver", &addScriptObserver)
        .method("removeObserver",
                [](NotificationCenter* self, Ref* target, const std::string& name) { self->removeObserver(target, name); })
        .method("removeAllObservers", [](NotificationCenter* self, Ref* target) { self->removeAllObservers(target); })
        .method("postNotification",
                [](NotificationCenter* self, const std::string& name, std::optional<Ref*> object) {
                    // An omitted object is posted as null.
                    self->postNotification(name, object.value_or(nullptr));
                })
        .fn("observerCount", &NotificationCenter::observerCount);
}

}  // namespace engine::script
