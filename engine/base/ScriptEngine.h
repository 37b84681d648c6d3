#pragma once
// The engine's view of a script runtime: what native code (actions,
// schedulers, notifications, the host) needs to run chunks and to call the
// functions that scripts handed over as handlers. The Lua engine is the one
// implementation; the manager holds the active one.
#include "engine/base/Ref.h"

namespace engine {

class Array;

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;

    // Chunks: failures are logged; the result follows the call-result rule.
    virtual int executeString(const char* code) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    // Calls a global function with no arguments; 0 when there is none.
    virtual int executeGlobalFunction(const char* name) = 0;

    // Handler calls. The array's elements become the arguments in order:
    // Integer → integer, String → string (up to its first NUL), Double and
    // Float → number through single precision, Bool → boolean, any other
    // object → userdata of the base object type; null elements are skipped.
    // `args` may be null (no arguments). With a target, the target (when not
    // null) is passed first as a node userdata.
    virtual int executeWithArgs(int handler, Array* args) = 0;
    virtual int executeWithTargetAndArgs(int handler, Ref* target, Array* args) = 0;

    virtual void releaseHandler(int handler) = 0;
    virtual int copyHandler(int handler) = 0;
};

// Call result rule shared by every call into scripts: the first result as
// an integer: a number (or numeric string) truncated toward zero, a boolean
// as 1 or 0, anything else, no result or an error as 0.

class ScriptEngineManager {
public:
    static ScriptEngineManager& instance();

    // Takes ownership; a previous engine is destroyed first.
    void setScriptEngine(ScriptEngine* engine);
    ScriptEngine* getScriptEngine() const { return engine_; }
    // Destroys the active engine (for the Lua engine this closes its state).
    void removeScriptEngine();
    // Forgets `engine` without destroying it (an engine being destroyed by
    // its owner calls this).
    void forget(ScriptEngine* engine);

private:
    ScriptEngineManager() = default;
    ScriptEngine* engine_ = nullptr;
};

}  // namespace engine
