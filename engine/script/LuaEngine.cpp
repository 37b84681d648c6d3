/*
 * Forwards script calls to one owned LuaStack, which does the error handling, and tracks the
 * shared default instance.
 */
#include "engine/script/LuaEngine.h"

namespace engine {

namespace {
LuaEngine* g_defaultEngine = nullptr;
}  // namespace

LuaEngine* LuaEngine::defaultEngine() {
    if (!g_defaultEngine) g_defaultEngine = new LuaEngine();
    return g_defaultEngine;
}

LuaEngine* LuaEngine::existingEngine() { return g_defaultEngine; }

LuaEngine::LuaEngine() : stack_(LuaStack::create()) {}

LuaEngine::~LuaEngine() {
    // Cleared before the stack is deleted, so finalizers run by lua_close get null from
    // existingEngine().
    if (g_defaultEngine == this) g_defaultEngine = nullptr;
    // The manager must not keep a pointer to a destroyed engine.
    ScriptEngineManager::instance().forget(this);
    delete stack_;
    stack_ = nullptr;
}

int LuaEngine::executeString(const char* code) { return stack_->executeString(code); }
int LuaEngine::executeScriptFile(const char* filename) { return stack_->executeScriptFile(filename); }
// An undefined global gives 0 with no log entry, the same value as a function returning nothing.
int LuaEngine::executeGlobalFunction(const char* name) { return stack_->executeGlobalFunction(name); }
int LuaEngine::executeWithArgs(int handler, Array* args) { return stack_->executeFunctionWithArgs(handler, args); }
// A null target is skipped, not passed as nil: with two non-null args the handler receives two
// arguments, not three.
int LuaEngine::executeWithTargetAndArgs(int handler, Ref* target, Array* args) {
    return stack_->executeFunctionWithTargetAndArgs(handler, target, args);
}
void LuaEngine::releaseHandler(int handler) { stack_->removeScriptHandler(handler); }
int LuaEngine::copyHandler(int handler) { return stack_->copyScriptHandler(handler); }
// The numArgs pushed values are popped even when the handler isn't found.
int LuaEngine::executeHandler(int handler, int numArgs) { return stack_->executeFunctionByHandler(handler, numArgs); }

}  // namespace engine
