/*
 * Runs a script function through the active script engine, passing the target and a stored
 * argument array. Ownership shapes the rest: the destructor gives back the handler and the array,
 * and a clone holds its own handler but shares the same array.
 */
#include "effects/CCCallFuncNDD.h"

#include <typeinfo>

#include "shared/Hash.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"
#include "engine/base/HandlerOwner.h"
#include "engine/base/ScriptEngine.h"

namespace varn {

CCCallFuncNDD* CCCallFuncNDD::create(int handler, engine::Array* arguments) {
    auto* action = new CCCallFuncNDD();
    action->handler = handler;
    action->arguments = arguments;
    if (arguments) arguments->retain();
    action->autorelease();
    return action;
}

CCCallFuncNDD::~CCCallFuncNDD() {
    if (handler != 0) {
        if (engine::ScriptEngine* engine = engine::script::activeScriptEngine()) engine->releaseHandler(handler);
    }
    if (arguments) arguments->release();
}

CCCallFuncNDD* CCCallFuncNDD::clone() const {
    // Stays 0 when there is no handler to copy or no script engine; execute on such a clone does
    // nothing.
    int copy = 0;
    if (handler > 0) {
        if (engine::ScriptEngine* engine = engine::script::activeScriptEngine()) copy = engine->copyHandler(handler);
    }
    return create(copy, arguments);
}

void CCCallFuncNDD::execute() {
    if (handler == 0) return;
    if (engine::ScriptEngine* engine = engine::script::activeScriptEngine())
        engine->executeWithTargetAndArgs(handler, target_, arguments);
}

unsigned int CCCallFuncNDD::getClassTypeInfo() {
    static const unsigned int id = [] {
        const char* name = typeid(engine::CallFunc).name();
        // A leading '*' is a marker and not part of the type's name, so it is kept out of the
        // hash.
        if (*name == '*') ++name;
        return static_cast<unsigned int>(_Hash(name));
    }();
    return id;
}

}  // namespace varn
