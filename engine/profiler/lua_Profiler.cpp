#include <lua.hpp>

#include <map>
#include <string>

#include "engine/profiler/MemoryUsage.h"
#include "engine/profiler/Profiler.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

// The class the script name stands for: it has only static functions.
struct ScriptProfiler {};

}  // namespace

// Profiler:beginScope(name)   opens a scope named `name` on the main thread's row.
// Profiler:endScope()         closes the innermost open scope (none open: nothing).
// Profiler:counter(name, v)   records a counter sample (a number).
// Profiler:isTracing()        true while a trace is being recorded.
// Profiler:getMemoryUsage()   {lua = bytes, textures = bytes, process = bytes}.
// Scopes left open are closed at the end of the frame.
/// Profiler: scopes and counters that show in a trace (varn-run --trace), and the memory
/// figures. Without a trace every call does nothing but return.
void bindProfiler(lua_State* L) {
    Module(L).klass<ScriptProfiler>("Profiler")
        .fn("beginScope", [](const std::string& name) {
            if (profiler::tracing()) profiler::beginScope(profiler::intern(name));
        })
        .fn("endScope", [] { profiler::endScope(); })
        .fn("counter", [](const std::string& name, double value) {
            if (profiler::tracing()) profiler::counter(profiler::intern(name), value);
        })
        .fn("isTracing", [] { return profiler::tracing(); })
        .fn("getMemoryUsage", [] {
            lua_State* state = LuaEngine::existingEngine() ? LuaEngine::existingEngine()->getLuaState() : nullptr;
            const double lua =
                state ? double(lua_gc(state, LUA_GCCOUNT, 0)) * 1024.0 + double(lua_gc(state, LUA_GCCOUNTB, 0)) : 0;
            return std::map<std::string, double>{{"lua", lua},
                                                 {"textures", double(profiler::textureBytes())},
                                                 {"process", double(profiler::processResidentBytes())}};
        });
}

}  // namespace engine::script
