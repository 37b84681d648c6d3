#pragma once
// The Lua implementation of the engine's script engine: owns one LuaStack
// (and through it the lua_State). There is one default instance, made on
// first request; destroying it (ScriptEngineManager::removeScriptEngine)
// closes the state, and the next request makes a fresh one.
#include "engine/script/LuaStack.h"
#include "engine/base/ScriptEngine.h"

namespace engine {

class LuaEngine : public ScriptEngine {
public:
    // The default instance, created with its stack on first request.
    static LuaEngine* defaultEngine();
    // The default instance if one exists, else null (never creates).
    static LuaEngine* existingEngine();
    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return stack_; }
    lua_State* getLuaState() const { return stack_ ? stack_->getLuaState() : nullptr; }

    int executeString(const char* code) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* name) override;
    int executeWithArgs(int handler, Array* args) override;
    int executeWithTargetAndArgs(int handler, Ref* target, Array* args) override;
    void releaseHandler(int handler) override;
    int copyHandler(int handler) override;

    // Handler call with values pushed by the caller on the engine's stack.
    int executeHandler(int handler, int numArgs);

private:
    LuaEngine();
    LuaStack* stack_ = nullptr;
};

}  // namespace engine
