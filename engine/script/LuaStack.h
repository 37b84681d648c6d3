#pragma once
// One Lua state with the standard libraries, the script loader, the handler
// registry and the engine's core bindings. The stack owns its state and
// closes it when destroyed: whoever holds the raw lua_State* must forget it
// then and never close it themselves.
//
// Every call into Lua runs in protected mode, counted against the bound of
// nested calls (NestedCalls.h). When the scripts define a
// global function "__G__TRACKBACK__" it is the error handler and receives
// the error message. Results follow the call-result rule (ScriptEngine.h).
#include <functional>
#include <memory>
#include <string>

#include <lua.hpp>

#include "engine/script/LuaValue.h"

namespace engine {

class Array;
class Ref;

// Turns the bytes of a protected script (a ".luac" file) into plain chunk
// bytes. Returns false when the bytes cannot be opened; the load then fails.
using ChunkDecryptor =
    std::function<bool(const std::string& path, const unsigned char* data, size_t size, std::string* chunk)>;

class LuaStack {
public:
    // A new state: standard libraries, the loader for `require`, the object
    // tracking of the binding helper and registerEngineBindings().
    static LuaStack* create();
    // The same without the engine's core bindings (bare tests, benchmarks).
    static LuaStack* createBare();
    ~LuaStack();
    LuaStack(const LuaStack&) = delete;
    LuaStack& operator=(const LuaStack&) = delete;

    lua_State* getLuaState() const { return state_; }

    // The scripts' memory ceiling, read when the state is made: the setting
    // "script_memory_limit_mb" (0 for none). An allocation past it during
    // the stack's protected calls (chunks, functions, handlers) fails as
    // Lua's "not enough memory" error; the state stays usable. The host's
    // own pushes and collections outside them are never refused.
    static constexpr long kDefaultMemoryLimitMb = 512;
    size_t memoryInUse() const;
    size_t memoryLimit() const;

    // Appends path + "/?.lua" to package.path.
    void addSearchPath(const char* path);

    // Pushes onto the state's stack.
    void pushInt(int value) { lua_pushinteger(state_, value); }
    void pushFloat(float value) { lua_pushnumber(state_, value); }
    void pushBoolean(bool value) { lua_pushboolean(state_, value); }
    void pushString(const char* text) { lua_pushstring(state_, text); }
    void pushString(const char* text, int length) {
        lua_pushlstring(state_, text, length > 0 ? static_cast<size_t>(length) : 0);
    }
    void pushNil() { lua_pushnil(state_); }
    // A tracked object pushed as the script class `typeName` (or the most
    // derived registered class of the object when that is more specific);
    // null pushes nil.
    void pushObject(Ref* object, const char* typeName);
    void pushLuaValue(const LuaValue& value);
    void pushLuaValueDict(const LuaValueDict& dict);
    void pushLuaValueArray(const LuaValueArray& array);
    // Empties the stack.
    void clean();

    // Runs a chunk; compile and run errors are logged. Returns the chunk's
    // result by the call-result rule.
    int executeString(const char* code);
    // Runs `size` bytes of source named `name` (errors read "name:line:");
    // compile and run errors are logged.
    int executeChunk(const char* code, size_t size, const char* name);
    // Finds the file through the engine's file utilities (search paths and
    // the read hook), protected ".luac" chunks through the decryptor.
    int executeScriptFile(const char* filename);
    // Calls a global with no arguments; 0 when it is not a function.
    int executeGlobalFunction(const char* name);
    // Calls the global `name` with the `numArgs` values pushed last. When the
    // global is not a function the arguments are popped and 0 returned. The
    // stack is left as it was before the arguments were pushed.
    int executeGlobalFunction(const char* name, int numArgs);
    // Calls the function that sits below the top `numArgs` values; pops the
    // function, the arguments and the results.
    int executeFunction(int numArgs);
    // Calls a handler with the `numArgs` values pushed last (popped in any
    // case); 0 when the handler is void.
    int executeFunctionByHandler(int handler, int numArgs);
    // The same call without moving the arguments: beginHandlerCall pushes
    // the error handler and the handler's function (false, with nothing
    // pushed, when the handler is void); then push the arguments and call
    // finishHandlerCall, which pops everything and returns the result.
    // Only for arguments that do not allocate (numbers, booleans, nil, light
    // userdata): pushing outside a protected call may run a collection step,
    // and an error a script's __gc raises there would unwind through the
    // host. Everything else goes through callHandler / callGlobal.
    bool beginHandlerCall(int handler);
    int finishHandlerCall(int numArgs);
    // Calls a handler (or the global function `name`) with the arguments
    // `push(lua_State*)` pushes and returns the count of. The pushes run
    // inside the protected call, so an error raised by a finalizer that a
    // push sets off is caught and logged like an error of the handler (which
    // is then not called). 0 when the handler is void or the global is not a
    // function.
    template <class Push>
    int callHandler(int handler, Push&& push) {
        return callProtected(handler, nullptr, &pushThrough<Push>, &push);
    }
    template <class Push>
    int callGlobal(const char* name, Push&& push) {
        return callProtected(0, name, &pushThrough<Push>, &push);
    }
    using ArgumentPusher = int (*)(lua_State* L, void* context);
    int callProtected(int handler, const char* global, ArgumentPusher push, void* context);

    bool pushFunctionByHandler(int handler);
    // Pushes the elements of an argument list (see ScriptEngine.h) and
    // returns how many were pushed.
    int pushArgumentList(Array* args);
    int executeFunctionWithArgs(int handler, Array* args);
    int executeFunctionWithTargetAndArgs(int handler, Ref* target, Array* args);

    void removeScriptHandler(int handler);
    int copyScriptHandler(int handler);

    // Loads a chunk read from `path` (".luac" chunks go through the
    // decryptor when one is installed) and leaves the function on the stack.
    // Returns 0 or a Lua error code with the message on the stack.
    int loadChunk(const unsigned char* data, size_t size, const std::string& path);

    // Process-wide: installed by the protected-file layer when protected
    // scripts are switched on; an empty function removes it.
    static void setChunkDecryptor(ChunkDecryptor decryptor);
    static bool hasChunkDecryptor();

    // Lua errors met so far by every stack of the process: chunks that do
    // not load and calls that fail (whether or not a script handler saw
    // them). The desktop host can end the run on the first one.
    static unsigned errorCount();
    // Told of each of those errors on the main thread: its message and, for
    // an error raised while running, the traceback from where it was raised
    // (empty for chunks that do not load). An empty function removes it.
    using ErrorListener = std::function<void(const std::string& message, const std::string& traceback)>;
    static void setErrorListener(ErrorListener listener);

private:
    explicit LuaStack(bool withEngineBindings);
    // Calls the function below the top `numArgs` values and pops it, the
    // arguments and the result.
    int callFunction(int numArgs);
    // Calls with the error handler and the function already below the
    // `numArgs` arguments; pops all of them and the result.
    int callPrepared(int numArgs);
    template <class Load>
    int loadAndRun(Load&& load);
    template <class Push>
    static int pushThrough(lua_State* L, void* push) { return (*static_cast<Push*>(push))(L); }
    struct MemoryBudget;
    std::unique_ptr<MemoryBudget> budget_;
    lua_State* state_ = nullptr;
    int errorHandlerRef_ = LUA_NOREF;  // registry: the error function of protected calls
    const char* pendingScopeName_ = nullptr;  // the trace's name for the next call, when not its own
};

// The result of the value at `index` by the call-result rule.
int luaResultToInt(lua_State* L, int index);

}  // namespace engine
