#include "engine/script/LuaStack.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <utility>

#include "engine/base/KeepAlive.h"
#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/base/Values.h"
#include "engine/platform/FileUtils.h"
#include "engine/profiler/Profiler.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/NestedCalls.h"
#include "engine/script/PushedCall.h"
#include "engine/script/ScriptHandlers.h"
#include "engine/script/ScriptState.h"
#include "engine/script/SmallBlockPool.h"
#include "engine/script/EngineBindings.h"

namespace engine {

// What the scripts of one state may allocate: every allocation of the state
// goes through here, and one that would pass the ceiling while the stack
// runs Lua in protected mode fails, which Lua raises there as "not enough
// memory". Outside protected calls (the host pushing arguments, a
// collection step it sets off) nothing is refused: an error there would
// unwind through the host. Shrinking and freeing always succeed.
// The blocks come from a small-block pool (the collector's objects are
// mostly small), so that the count in front costs nothing per block over
// LuaJIT's own allocator.
struct LuaStack::MemoryBudget {
    size_t limit = 0;  // bytes; 0 for none
    size_t used = 0;
    int protectedCalls = 0;  // protected calls of the stack in progress
    SmallBlockPool pool;     // outlives the state: it is closed first

    // Enforces the ceiling for as long as it lives.
    struct Enforced {
        explicit Enforced(MemoryBudget* b) : budget(b) { ++budget->protectedCalls; }
        ~Enforced() { --budget->protectedCalls; }
        MemoryBudget* budget;
    };

    static void* allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
        auto* budget = static_cast<MemoryBudget*>(ud);
        if (!block) oldSize = 0;
        if (newSize == 0) {
            budget->pool.release(block, oldSize);
            budget->used -= oldSize;
            return nullptr;
        }
        if (newSize > oldSize && budget->limit != 0 && budget->protectedCalls > 0 &&
            budget->used - oldSize + newSize > budget->limit) {
            return nullptr;
        }
        void* moved = budget->pool.resize(block, oldSize, newSize);
        if (moved) budget->used = budget->used - oldSize + newSize;
        return moved;
    }
};

namespace {

ChunkDecryptor& chunkDecryptor() {
    static ChunkDecryptor decryptor;
    return decryptor;
}

bool endsWith(const std::string& text, const char* suffix) {
    size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Reads a whole file through the engine's file utilities (search paths,
// then the read hook of the package manager, then the disk).
std::unique_ptr<unsigned char[]> readScript(const std::string& name, size_t* size) {
    return std::unique_ptr<unsigned char[]>(FileUtils::instance().getFileData(name, "rb", size));
}

// Protected ".luac" chunks go through the decryptor when one is installed;
// a UTF-8 byte-order mark is skipped. The chunk is named "@" + `name` (the
// path when no name is given), so that errors read "name:line:".
int loadScriptChunk(lua_State* L, const unsigned char* data, size_t size, const std::string& path,
                    const std::string& name = std::string()) {
    std::string plain;
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t length = size;
    if (path.find(".luac") != std::string::npos && chunkDecryptor()) {
        if (!chunkDecryptor()(path, data, size, &plain)) {
            lua_pushfstring(L, "cannot open the protected chunk %s", path.c_str());
            return LUA_ERRFILE;
        }
        bytes = plain.data();
        length = plain.size();
    }
    if (length >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        bytes += 3;
        length -= 3;
    }
    std::string chunkName = "@" + (name.empty() ? path : name);
    return luaL_loadbuffer(L, bytes, length, chunkName.c_str());
}

// package.loaders entry: finds "a.b" as "a/b.lua" (or a protected
// "a/b.luac" when a decryptor is installed) through the search paths, then
// through each template of package.path resolved the same way.
int scriptLoader(lua_State* L) {
    std::string module = luaL_checkstring(L, 1);
    std::string relative = module;
    for (char& c : relative) {
        if (c == '.') c = '/';
    }
    std::vector<std::string> candidates;
    auto addCandidate = [&](const std::string& path) {
        if (LuaStack::hasChunkDecryptor() && endsWith(path, ".lua")) candidates.push_back(path + "c");
        candidates.push_back(path);
    };
    addCandidate(relative + ".lua");
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "path");
        if (lua_isstring(L, -1)) {
            std::string templates = lua_tostring(L, -1);
            size_t start = 0;
            while (start <= templates.size()) {
                size_t end = templates.find(';', start);
                if (end == std::string::npos) end = templates.size();
                std::string entry = templates.substr(start, end - start);
                start = end + 1;
                if (entry.empty()) continue;
                std::string path;
                for (char c : entry) {
                    if (c == '?') path += relative; else path += c;
                }
                addCandidate(path);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    std::string tried;
    for (const std::string& candidate : candidates) {
        size_t size = 0;
        auto data = readScript(candidate, &size);
        if (!data) {
            tried += "\n\tno file '" + candidate + "'";
            continue;
        }
        if (loadScriptChunk(L, data.get(), size, candidate) != 0) {
            return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", module.c_str(), candidate.c_str(),
                              lua_tostring(L, -1));
        }
        return 1;
    }
    lua_pushstring(L, tried.c_str());
    return 1;
}

void installLoader(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        // Second place: after package.preload, before the plain file loaders.
        int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = n; i >= 2; --i) {
            lua_rawgeti(L, -1, i);
            lua_rawseti(L, -2, i + 1);
        }
        lua_pushcfunction(L, scriptLoader);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
}

// An error raised with no protected call to catch it ends the process;
// the message is logged first, so the end is never silent.
int logUnprotectedError(lua_State* L) {
    log("[LUA ERROR] unprotected error: %s", lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object)");
    return 0;
}

bool hasScriptErrorHandler(lua_State* L) {
    lua_getglobal(L, "__G__TRACKBACK__");
    bool defined = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return defined;
}

const char* errorText(lua_State* L, int index) {
    return lua_isstring(L, index) ? lua_tostring(L, index) : "(error object)";
}

std::atomic<unsigned> gScriptErrors{0};
LuaStack::ErrorListener& errorListener() {
    static LuaStack::ErrorListener listener;
    return listener;
}
// The traceback taken by the error function of the call that is failing.
std::string gPendingTraceback;

// Counts a Lua error and tells the listener.
void countScriptError(const char* message) {
    ++gScriptErrors;
    std::string traceback;
    traceback.swap(gPendingTraceback);
    if (errorListener()) errorListener()(message ? message : "(error object)", traceback);
}

// A chunk that did not load: no handler runs for it, so it is logged here.
void reportLoadError(const char* message) {
    countScriptError(message);
    log("[LUA ERROR] %s", message);
}

// The error function of every protected call: passes the message to
// "__G__TRACKBACK__" when the scripts define it (while the failing stack
// is still there, so it can take a traceback) and returns its answer. When
// the handler itself fails, both the original error and the handler's are
// logged here (the caller then stays quiet, as it does for a handler that
// ran).
int callScriptErrorHandler(lua_State* L) {
    if (errorListener()) {
        luaL_traceback(L, L, nullptr, 1);
        gPendingTraceback = errorText(L, -1);
        lua_pop(L, 1);
    }
    lua_getglobal(L, "__G__TRACKBACK__");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return 1;
    }
    lua_pushvalue(L, 1);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        log("[LUA ERROR] %s", errorText(L, 1));
        log("[LUA ERROR] __G__TRACKBACK__ failed: %s", errorText(L, -1));
        lua_settop(L, 1);
    }
    return 1;
}

// What callProtected calls: a handler or a global function, with the
// arguments its pusher pushes (PushedCall.h pushes them in protected mode).
struct CallTarget {
    int handler;
    const char* global;
    LuaStack::ArgumentPusher push;
    void* context;
};

int pushCallTarget(lua_State* L, void* p) {
    auto* target = static_cast<CallTarget*>(p);
    if (target->global) {
        lua_getglobal(L, target->global);
        if (!lua_isfunction(L, -1)) {
            lua_pop(L, 1);
            return -1;
        }
    } else if (!script::pushHandlerInline(L, target->handler)) {
        return -1;
    }
    return target->push ? target->push(L, target->context) : 0;
}

void pushValue(lua_State* L, const LuaValue& value);

void pushDict(lua_State* L, const LuaValueDict& dict) {
    lua_newtable(L);
    for (const auto& entry : dict) {
        lua_pushstring(L, entry.first.c_str());
        pushValue(L, entry.second);
        lua_rawset(L, -3);
    }
}

void pushArray(lua_State* L, const LuaValueArray& array) {
    lua_newtable(L);
    int index = 1;
    for (const LuaValue& element : array) {
        pushValue(L, element);
        lua_rawseti(L, -2, index++);
    }
}

void pushValue(lua_State* L, const LuaValue& value) {
    switch (value.type()) {
        case LuaValue::Type::Nil: lua_pushnil(L); break;
        case LuaValue::Type::Int: lua_pushinteger(L, value.intValue()); break;
        case LuaValue::Type::Float: lua_pushnumber(L, value.floatValue()); break;
        case LuaValue::Type::Bool: lua_pushboolean(L, value.booleanValue()); break;
        case LuaValue::Type::String: lua_pushstring(L, value.stringValue().c_str()); break;
        case LuaValue::Type::Dict: pushDict(L, value.dictValue()); break;
        case LuaValue::Type::Array: pushArray(L, value.arrayValue()); break;
        case LuaValue::Type::Object:
            script::pushRefByName(L, value.objectValue(), value.stringValue().c_str());
            break;
    }
}

// One element of a handler argument list; false when nothing was pushed.
bool pushArgument(lua_State* L, Ref* element) {
    if (!element) return false;
    // The boxed values are leaf classes: an exact type test is enough.
    const std::type_info& type = typeid(*element);
    if (type == typeid(Integer)) {
        lua_pushinteger(L, static_cast<Integer*>(element)->getValue());
    } else if (type == typeid(String)) {
        lua_pushstring(L, static_cast<String*>(element)->getValue().c_str());
    } else if (type == typeid(Double)) {
        lua_pushnumber(L, static_cast<float>(static_cast<Double*>(element)->getValue()));
    } else if (type == typeid(Float)) {
        lua_pushnumber(L, static_cast<Float*>(element)->getValue());
    } else if (type == typeid(Bool)) {
        lua_pushboolean(L, static_cast<Bool*>(element)->getValue());
    } else {
        script::pushRef(L, element, &script::classInfo<Ref>());
    }
    return true;
}

}  // namespace

int luaResultToInt(lua_State* L, int index) {
    // Numbers and numeric strings convert; everything else reads as 0,
    // except booleans. One call for the common case of a number.
    lua_Number n = lua_tonumber(L, index);
    if (n != 0) return script::detail::numberTo<int>(n);
    return lua_type(L, index) == LUA_TBOOLEAN && lua_toboolean(L, index) ? 1 : 0;
}

LuaStack* LuaStack::create() { return new LuaStack(true); }
LuaStack* LuaStack::createBare() { return new LuaStack(false); }

LuaStack::LuaStack(bool withEngineBindings) : budget_(new MemoryBudget()) {
    const long limitMb = Settings::instance().getInt("script_memory_limit_mb", kDefaultMemoryLimitMb);
    budget_->limit = limitMb > 0 ? static_cast<size_t>(limitMb) << 20 : 0;
    state_ = lua_newstate(&MemoryBudget::allocate, budget_.get());
    lua_atpanic(state_, &logUnprotectedError);
    luaL_openlibs(state_);
    script::attachState(state_);
    lua_pushcfunction(state_, &callScriptErrorHandler);
    errorHandlerRef_ = luaL_ref(state_, LUA_REGISTRYINDEX);
    script::prepareNestedCallBound(state_);
    installLoader(state_);
    if (withEngineBindings) registerEngineBindings(state_);
    lua_settop(state_, 0);
}

LuaStack::~LuaStack() {
    if (state_) lua_close(state_);
    state_ = nullptr;
}

size_t LuaStack::memoryInUse() const { return budget_->used; }
size_t LuaStack::memoryLimit() const { return budget_->limit; }

void LuaStack::addSearchPath(const char* path) {
    lua_getglobal(state_, "package");
    lua_getfield(state_, -1, "path");
    const char* current = lua_tostring(state_, -1);
    lua_pushfstring(state_, "%s;%s/?.lua", current ? current : "", path);
    lua_setfield(state_, -3, "path");
    lua_pop(state_, 2);
}

void LuaStack::pushObject(Ref* object, const char* typeName) { script::pushRefByName(state_, object, typeName); }
void LuaStack::pushLuaValue(const LuaValue& value) { pushValue(state_, value); }
void LuaStack::pushLuaValueDict(const LuaValueDict& dict) { pushDict(state_, dict); }
void LuaStack::pushLuaValueArray(const LuaValueArray& array) { pushArray(state_, array); }
void LuaStack::clean() { lua_settop(state_, 0); }

unsigned LuaStack::errorCount() { return gScriptErrors; }

void LuaStack::setErrorListener(ErrorListener listener) { errorListener() = std::move(listener); }

// Loads a chunk with `load` under the memory ceiling and runs it. A chunk
// that does not load (or a file that does not open) is counted and logged
// as every script error is, and nothing runs.
template <class Load>
int LuaStack::loadAndRun(Load&& load) {
    int loaded;
    {
        MemoryBudget::Enforced enforced(budget_.get());
        loaded = load();
    }
    if (loaded != 0) {
        reportLoadError(errorText(state_, -1));
        lua_pop(state_, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeString(const char* code) {
    return loadAndRun([&] { return luaL_loadstring(state_, code); });
}

int LuaStack::executeScriptFile(const char* filename) {
    std::string name = filename ? filename : "";
    size_t size = 0;
    auto data = readScript(name, &size);
    if (!data) {
        reportLoadError(("cannot open script file " + name).c_str());
        return 0;
    }
    return loadAndRun([&] {
        return loadScriptChunk(state_, data.get(), size, FileUtils::instance().fullPathForFilename(name), name);
    });
}

int LuaStack::executeChunk(const char* code, size_t size, const char* name) {
    const std::string chunkName = std::string("@") + (name ? name : "?");
    return loadAndRun([&] { return luaL_loadbuffer(state_, code, size, chunkName.c_str()); });
}

int LuaStack::executeGlobalFunction(const char* name) { return executeGlobalFunction(name, 0); }

int LuaStack::executeGlobalFunction(const char* name, int numArgs) {
    lua_getglobal(state_, name);
    if (!lua_isfunction(state_, -1)) {
        lua_pop(state_, numArgs + 1);
        return 0;
    }
    lua_insert(state_, -(numArgs + 1));
    return executeFunction(numArgs);
}

int LuaStack::executeFunction(int numArgs) {
    int functionIndex = lua_gettop(state_) - numArgs;
    if (functionIndex < 1 || !lua_isfunction(state_, functionIndex)) {
        log("[LUA ERROR] value at stack [%d] is not a function", functionIndex);
        lua_settop(state_, functionIndex > 0 ? functionIndex - 1 : 0);
        return 0;
    }
    return callFunction(numArgs);
}

int LuaStack::callFunction(int numArgs) {
    // The error handler goes below the function (callers that can push it
    // first use beginHandlerCall instead and skip this move).
    lua_rawgeti(state_, LUA_REGISTRYINDEX, errorHandlerRef_);
    lua_insert(state_, -(numArgs + 2));
    return callPrepared(numArgs);
}

namespace {

// "script <source>:<line>" of the function at `index`, for the trace.
const char* handlerScopeName(lua_State* L, int index) {
    lua_Debug info;
    lua_pushvalue(L, index);
    if (!lua_getinfo(L, ">S", &info)) return "script handler";
    char name[LUA_IDSIZE + 32];
    snprintf(name, sizeof name, "script %s:%d", info.short_src, info.linedefined);
    return profiler::intern(name);
}

}  // namespace

// The stack holds the error handler, the function and `numArgs` arguments.
// Indices are relative to the top: this is the hot path of every handler
// call.
int LuaStack::callPrepared(int numArgs) {
    lua_State* L = state_;
    int error;
    {
        MemoryBudget::Enforced enforced(budget_.get());
        profiler::ScriptCallTimer timer;
        const bool traced = profiler::tracing();
        if (traced) {
            profiler::beginScope(pendingScopeName_ ? pendingScopeName_ : handlerScopeName(L, -(numArgs + 1)));
        }
        pendingScopeName_ = nullptr;
        error = script::pcallBounded(L, numArgs, 1, -(numArgs + 2));
        if (traced) profiler::endScope();
    }
    int result = 0;
    if (error) {
        countScriptError(errorText(L, -1));
        // Only run-time errors pass through the scripts' handler: a memory
        // error, or one raised while handling an error, is logged here.
        if (error != LUA_ERRRUN || !hasScriptErrorHandler(L)) log("[LUA ERROR] %s", errorText(L, -1));
    } else {
        result = luaResultToInt(L, -1);
    }
    lua_settop(L, -3);  // the result (or message) and the error handler
    return result;
}

bool LuaStack::beginHandlerCall(int handler) {
    lua_rawgeti(state_, LUA_REGISTRYINDEX, errorHandlerRef_);
    if (script::pushHandlerInline(state_, handler)) return true;
    lua_pop(state_, 1);
    return false;
}

int LuaStack::finishHandlerCall(int numArgs) { return callPrepared(numArgs); }

bool LuaStack::pushFunctionByHandler(int handler) { return script::pushHandler(state_, handler); }

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    if (!script::pushHandlerInline(state_, handler)) {
        lua_pop(state_, numArgs);
        return 0;
    }
    if (numArgs > 0) lua_insert(state_, -(numArgs + 1));
    return callFunction(numArgs);
}

int LuaStack::pushArgumentList(Array* args) {
    if (!args) return 0;
    int pushed = 0;
    for (Ref* element : args->objects()) {
        if (pushArgument(state_, element)) ++pushed;
    }
    return pushed;
}

int LuaStack::callProtected(int handler, const char* global, ArgumentPusher push, void* context) {
    if (!global) {
        if (!script::pushHandlerInline(state_, handler)) return 0;
        // The trace names the handler, not the call that pushes for it.
        if (profiler::tracing()) pendingScopeName_ = handlerScopeName(state_, -1);
        lua_pop(state_, 1);
    }
    // Nothing here allocates: registry reads and a light userdata.
    CallTarget target{handler, global, push, context};
    script::PushedCall call{&pushCallTarget, &target, 1};
    lua_rawgeti(state_, LUA_REGISTRYINDEX, errorHandlerRef_);
    script::pushPushedCall(state_, &call);
    return callPrepared(1);
}

namespace {

// Whether pushing the object allocates nothing: a boxed number or boolean,
// or an object that already has its userdata here.
bool pushesInPlace(lua_State* L, Ref* element) {
    if (!element) return true;
    const std::type_info& type = typeid(*element);
    if (type == typeid(Integer) || type == typeid(Double) || type == typeid(Float) || type == typeid(Bool)) return true;
    if (type == typeid(String)) return false;
    script::ScriptState* st = script::scriptState(L);
    return st && st->tracked.count(element) != 0;
}

bool pushesInPlace(lua_State* L, Array* args) {
    if (!args) return true;
    for (Ref* element : args->objects()) {
        if (!pushesInPlace(L, element)) return false;
    }
    return true;
}

}  // namespace

// The handler may drop its target and its arguments: both are held until
// it returns (the array holds its elements). Arguments that allocate are
// pushed inside the protected call; the common ones (numbers, known
// objects) go straight onto the stack.
int LuaStack::executeFunctionWithArgs(int handler, Array* args) {
    KeepAlive held(args);
    auto push = [this, args](lua_State*) { return pushArgumentList(args); };
    if (pushesInPlace(state_, args)) {
        if (!beginHandlerCall(handler)) return 0;
        return callPrepared(push(state_));
    }
    return callHandler(handler, std::move(push));
}

int LuaStack::executeFunctionWithTargetAndArgs(int handler, Ref* target, Array* args) {
    KeepAlive heldTarget(target), heldArgs(args);
    auto push = [this, target, args](lua_State*) {
        int n = 0;
        if (target) {
            pushObject(target, "Node");
            ++n;
        }
        return n + pushArgumentList(args);
    };
    if (pushesInPlace(state_, target) && pushesInPlace(state_, args)) {
        if (!beginHandlerCall(handler)) return 0;
        return callPrepared(push(state_));
    }
    return callHandler(handler, std::move(push));
}

void LuaStack::removeScriptHandler(int handler) { script::releaseHandler(state_, handler); }
int LuaStack::copyScriptHandler(int handler) { return script::copyHandler(state_, handler); }

int LuaStack::loadChunk(const unsigned char* data, size_t size, const std::string& path) {
    MemoryBudget::Enforced enforced(budget_.get());
    return loadScriptChunk(state_, data, size, path);
}

void LuaStack::setChunkDecryptor(ChunkDecryptor decryptor) { chunkDecryptor() = std::move(decryptor); }
bool LuaStack::hasChunkDecryptor() { return static_cast<bool>(chunkDecryptor()); }

}  // namespace engine
