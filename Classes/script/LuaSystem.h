#pragma once
// The host's one handle on the Lua runtime: starts the engine's Lua engine
// and makes it the active script engine, opens the binding module and the
// extension modules, runs chunks, and calls Lua globals with arguments that
// native code pushed first. Made by Singleton<LuaSystem>::Instance().
//
// Main thread only. Before init, after shutdown and after a failed init
// every operation does nothing and returns 0.
//
// Calls into Lua (global-name calls here, handler calls through the active
// script engine) run in protected mode; their result is the first value the
// function returns as an integer: numbers (and numeric strings) truncated,
// booleans as 1 or 0, anything else, nothing or an error as 0.
#include <lua.hpp>

#include "engine/script/LuaValue.h"

namespace engine {
class LuaEngine;
class LuaStack;
class Ref;
}  // namespace engine

namespace varn {

class LuaSystem {
public:
    LuaSystem() = default;
    ~LuaSystem() {}  // the runtime is stopped by shutdown(), never here
    LuaSystem(const LuaSystem&) = delete;
    LuaSystem& operator=(const LuaSystem&) = delete;

    // Starts the runtime; false when the engine, its stack or its state is
    // missing (whatever was stored before that stays stored).
    bool init();
    // Stops the runtime; the state is closed and every script handler made
    // on it names nothing from then on.
    void shutdown();

    // Appends path + "/?.lua" to package.path.
    void addSearchPath(const char* path);
    // Runs a file found through the engine's search paths / a NUL-terminated
    // chunk. Errors are reported by the engine.
    void executeScriptFile(const char* path);
    void executeString(const char* code);
    // Runs source read from the file `name`; errors read "name:line:".
    void executeChunk(const std::string& code, const char* name);

    // Calls the Lua global `name` with no arguments; 0 when it is missing.
    int executeGlobalFunction(const char* name);
    // Calls the Lua global `name` with the `numArgs` values pushed last
    // (first argument first). The pushed values are consumed in every case.
    int executeGlobalFunctionWithArgs(const char* name, int numArgs);

    void pushInt(int value);
    void pushFloat(float value);
    void pushBoolean(bool value);
    void pushString(const char* text);
    void pushString(const char* text, int length);
    void pushNil();
    // An engine object as the script class `typeName` (null pushes nil).
    void pushObject(engine::Ref* object, const char* typeName);
    void pushLuaValue(const engine::LuaValue& value);
    void pushLuaValueDict(const engine::LuaValueDict& dict);
    void pushLuaValueArray(const engine::LuaValueArray& array);

    engine::LuaEngine* getEngine() const { return engine_; }
    engine::LuaStack* getStack() const { return stack_; }
    lua_State* getState() const { return state_; }
    bool isUp() const { return state_ != nullptr; }

    // Openers of engine script bindings that live outside the core binding
    // (the layout-file reader extension, the WebSocket client). init opens
    // them after luaVarn, in this order, when set (both openers are set from
    // the start).
    static void setLayoutReaderBindings(lua_CFunction opener);
    static void setWebSocketBindings(lua_CFunction opener);

private:
    engine::LuaEngine* engine_ = nullptr;
    engine::LuaStack* stack_ = nullptr;
    lua_State* state_ = nullptr;
};

}  // namespace varn

// Opens the game's binding module on L (the same as tolua_luaVarn_open).
extern "C" int luaopen_luaVarn(lua_State* L);
