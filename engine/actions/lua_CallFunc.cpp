#include "engine/actions/InstantActions.h"
#include "engine/base/HandlerOwner.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

CallFunc* createScriptCallFunc(Handler handler, std::optional<Ref*> data) {
    auto owned = HandlerOwner::share(handler);
    if (data && *data) {
        return CallFunc::create(
            CallFunc::WithNodeAndData([owned](Node* target, Ref* object) {
                ScriptEngine* engine = activeScriptEngine();
                if (!engine) return;
                Array* args = Array::create();
                args->addObject(object);
                engine->executeWithTargetAndArgs(owned->handler(), target, args);
            }),
            *data);
    }
    return CallFunc::create(CallFunc::WithNode([owned](Node* target) {
        if (ScriptEngine* engine = activeScriptEngine()) engine->executeWithTargetAndArgs(owned->handler(), target, nullptr);
    }));
}

}  // namespace

/// CallFunc: calls a Lua function when it runs.
///   create: (function [, data]): the function gets the target node, and the data
///     object when one was given; the action and its clones share the function,
///     the last of them releases it.
void bindCallFunc(lua_State* L) {
    Module(L).klass<CallFunc>("CallFunc").base<InstantAction>()
        .fn("create", &createScriptCallFunc)
        .fn("execute", &CallFunc::execute)
        .fn("getData", &CallFunc::getData);
}

}  // namespace engine::script
