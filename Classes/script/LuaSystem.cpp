#include "script/LuaSystem.h"

#include "engine/base/Log.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/base/ScriptEngine.h"
#include "engine/script/EngineBindings.h"
#include "script/luaVarn.h"
#include "script/modules/ExtensionModules.h"

namespace varn {
namespace {

// Both openers are read by init(), so replacing them has an effect only before it runs. A null
// opener skips that set of bindings.
lua_CFunction gLayoutReaderBindings = engine::openLayoutBindings;
lua_CFunction gWebSocketBindings = engine::script::openWebSocketBindings;

// Runs an opener in protected mode: a failing opener must not unwind
// through the host.
void openProtected(lua_State* L, lua_CFunction opener, const char* what) {
    const int top = lua_gettop(L);
    lua_pushcfunction(L, opener);
    // On failure lua_pcall leaves one error value, which need not be a string; hence the test
    // before it is logged.
    if (lua_pcall(L, 0, 0, 0) != 0) {
        engine::log("[luaSystem-ERROR] opening %s failed: %s", what,
                    lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)");
    }
    // Removes that error value, so the stack depth is the same after success and failure.
    lua_settop(L, top);
}

}  // namespace

void LuaSystem::setLayoutReaderBindings(lua_CFunction opener) { gLayoutReaderBindings = opener; }
void LuaSystem::setWebSocketBindings(lua_CFunction opener) { gWebSocketBindings = opener; }

bool LuaSystem::init() {
    engine_ = engine::LuaEngine::defaultEngine();
    if (!engine_) return false;
    engine::ScriptEngineManager::instance().setScriptEngine(engine_);
    stack_ = engine_->getLuaStack();
    if (!stack_) return false;
    state_ = stack_->getLuaState();
    if (!state_) return false;

    // A failing opener is only logged: the remaining ones still run and init() still returns true.
    openProtected(state_, tolua_luaVarn_open, "luaVarn");
    if (gLayoutReaderBindings) openProtected(state_, gLayoutReaderBindings, "the layout reader bindings");
    if (gWebSocketBindings) openProtected(state_, gWebSocketBindings, "the WebSocket bindings");
    registerExtensionModules(state_);
    return true;
}

void LuaSystem::shutdown() {
    if (engine_) {
        // Destroys the Lua engine, its stack and with it the state: the
        // stack owns the state, so it is closed exactly once, there.
        engine::ScriptEngineManager::instance().removeScriptEngine();
        engine_ = nullptr;
        stack_ = nullptr;
    }
    // The state went with the engine, so the pointer must not outlive it. A second shutdown()
    // finds no engine and does nothing.
    state_ = nullptr;
}

void LuaSystem::addSearchPath(const char* path) {
    if (stack_ && path) stack_->addSearchPath(path);
}

void LuaSystem::executeScriptFile(const char* path) {
    if (engine_ && path) engine_->executeScriptFile(path);
}

void LuaSystem::executeString(const char* code) {
    if (engine_ && code) engine_->executeString(code);
}

void LuaSystem::executeChunk(const std::string& code, const char* name) {
    // Passes the length too, because a std::string may contain zero bytes.
    if (stack_) stack_->executeChunk(code.data(), code.size(), name);
}

int LuaSystem::executeGlobalFunction(const char* name) {
    // 0 is also the answer when nothing could be called, so it does not prove that the function
    // ran.
    if (!engine_ || !name) return 0;
    return engine_->executeGlobalFunction(name);
}

int LuaSystem::executeGlobalFunctionWithArgs(const char* name, int numArgs) {
    if (!state_) {
        engine::log("[luaSystem-ERROR] executeGlobalFunctionWithArgs failed, mToLusState is null.");
        return 0;
    }
    // The engine's stack consumes the arguments in every case and leaves
    // the stack as it was before they were pushed (empty when called from
    // native code outside any Lua call).
    return stack_->executeGlobalFunction(name ? name : "", numArgs);
}

// Without a stack the push functions do nothing.
void LuaSystem::pushInt(int value) {
    if (stack_) stack_->pushInt(value);
}
void LuaSystem::pushFloat(float value) {
    if (stack_) stack_->pushFloat(value);
}
void LuaSystem::pushBoolean(bool value) {
    if (stack_) stack_->pushBoolean(value);
}
void LuaSystem::pushString(const char* text) {
    if (stack_) stack_->pushString(text);
}
// The explicit length allows text that is not null-terminated.
void LuaSystem::pushString(const char* text, int length) {
    if (stack_) stack_->pushString(text, length);
}
void LuaSystem::pushNil() {
    if (stack_) stack_->pushNil();
}
void LuaSystem::pushObject(engine::Ref* object, const char* typeName) {
    if (stack_) stack_->pushObject(object, typeName);
}
void LuaSystem::pushLuaValue(const engine::LuaValue& value) {
    if (stack_) stack_->pushLuaValue(value);
}
void LuaSystem::pushLuaValueDict(const engine::LuaValueDict& dict) {
    if (stack_) stack_->pushLuaValueDict(dict);
}
void LuaSystem::pushLuaValueArray(const engine::LuaValueArray& array) {
    if (stack_) stack_->pushLuaValueArray(array);
}

}  // namespace varn
