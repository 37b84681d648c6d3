// The cost of a handler call with four arguments through the script engine
// against a bare lua_pcall of the same function on the same state: the
// overhead of the binding layer. The ratios to read are
//   HandlerCallWithArgumentList / BarePcall and HandlerCallWithPushes / BarePcall.
#include <benchmark/benchmark.h>

#include "engine/base/Values.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/script/ScriptHandlers.h"
#include "host/Singleton.h"
#include "script/LuaSystem.h"

namespace {

const char* const kFunction = "function sum4(a, b, c, d) return a + b + c + d end";

// Each benchmark function builds its own Runtime, which starts the one shared LuaSystem and shuts
// it down again, so handler and ref are valid only while that object lives.
struct Runtime {
    Runtime() {
        system = varn::Singleton<varn::LuaSystem>::Instance();
        system->init();
        L = system->getState();
        system->executeString(kFunction);
        lua_getglobal(L, "sum4");
        handler = engine::script::registerHandler(L, -1);
        lua_getglobal(L, "sum4");
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
        // Drops the first copy of sum4, which was left on the stack for registerHandler to read at
        // index -1; luaL_ref has already popped the second.
        lua_pop(L, 1);
    }
    ~Runtime() { system->shutdown(); }
    varn::LuaSystem* system;
    lua_State* L;
    int handler;
    int ref;
};

void BarePcall(benchmark::State& state) {
    Runtime rt;
    lua_State* L = rt.L;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, rt.ref);
        lua_pushinteger(L, 1);
        lua_pushinteger(L, 2);
        lua_pushinteger(L, 3);
        lua_pushinteger(L, 4);
        // Consumes the function and its four arguments and leaves one result, 1 + 2 + 3 + 4 = 10.
        // Popping it keeps the stack level from one iteration to the next.
        lua_pcall(L, 4, 1, 0);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
}
BENCHMARK(BarePcall);

void HandlerCallWithPushes(benchmark::State& state) {
    Runtime rt;
    engine::LuaStack* stack = rt.system->getStack();
    for (auto _ : state) {
        // Pushed inside the timed loop, so passing the arguments counts here as it does in
        // BarePcall.
        stack->pushInt(1);
        stack->pushInt(2);
        stack->pushInt(3);
        stack->pushInt(4);
        benchmark::DoNotOptimize(stack->executeFunctionByHandler(rt.handler, 4));
    }
}
BENCHMARK(HandlerCallWithPushes);

void HandlerCallWithArgumentList(benchmark::State& state) {
    Runtime rt;
    engine::Array* args = engine::Array::create();
    // The array is filled once before timing and reused by every call, so its construction is not
    // measured. This reference holds it until the release after the loop.
    args->retain();
    for (int i = 1; i <= 4; ++i) args->addObject(engine::Integer::create(i));
    engine::ScriptEngine* engine = rt.system->getEngine();
    for (auto _ : state) benchmark::DoNotOptimize(engine->executeWithArgs(rt.handler, args));
    args->release();
}
BENCHMARK(HandlerCallWithArgumentList);

}  // namespace

BENCHMARK_MAIN();
