// The script bridge's handler call against a bare lua_pcall of the same
// Lua function with the same four arguments, measured side by side. The
// ratio (handler / bare) is printed at the end; the goal is at most 1.3.
// Times are CPU times, medians of interleaved repetitions: on a shared
// machine the wall clock mostly measures the other work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptHandlers.h"
#include "support/TimingReporter.h"

namespace {

const char* kScript = "function target(a, b, c, d) if d then return a + b + #c end return 0 end";

struct Bare {
    lua_State* L = luaL_newstate();
    int ref = LUA_NOREF;
    Bare() {
        luaL_openlibs(L);
        luaL_dostring(L, kScript);
        lua_getglobal(L, "target");
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Bare() { lua_close(L); }
};

void BM_BarePcall(benchmark::State& state) {
    Bare bare;
    lua_State* L = bare.L;
    long sum = 0;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, bare.ref);
        lua_pushinteger(L, 3);
        lua_pushnumber(L, 2.5);
        lua_pushstring(L, "four");
        lua_pushboolean(L, 1);
        if (lua_pcall(L, 4, 1, 0) == 0) sum += static_cast<long>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
}

struct Bridge {
    engine::LuaStack* stack = engine::LuaStack::createBare();
    int handler = 0;
    Bridge() {
        stack->executeString(kScript);
        lua_State* L = stack->getLuaState();
        lua_getglobal(L, "target");
        handler = engine::script::registerHandler(L, -1);
        lua_pop(L, 1);
    }
    ~Bridge() { delete stack; }
};

void BM_HandlerCall(benchmark::State& state) {
    Bridge bridge;
    engine::LuaStack* s = bridge.stack;
    long sum = 0;
    for (auto _ : state) {
        if (!s->beginHandlerCall(bridge.handler)) break;
        s->pushInt(3);
        s->pushFloat(2.5f);
        s->pushString("four");
        s->pushBoolean(true);
        sum += s->finishHandlerCall(4);
    }
    benchmark::DoNotOptimize(sum);
}

// The older form: the arguments first, then the handler, which has to move
// the function and the error handler below them.
void BM_HandlerCallArgumentsFirst(benchmark::State& state) {
    Bridge bridge;
    engine::LuaStack* s = bridge.stack;
    long sum = 0;
    for (auto _ : state) {
        s->pushInt(3);
        s->pushFloat(2.5f);
        s->pushString("four");
        s->pushBoolean(true);
        sum += s->executeFunctionByHandler(bridge.handler, 4);
    }
    benchmark::DoNotOptimize(sum);
}

// For orientation: the same call with the arguments as an engine array of
// boxed values (what native objects use for their callbacks).
void BM_HandlerCallWithArgumentList(benchmark::State& state) {
    Bridge bridge;
    engine::AutoreleasePool pool;
    engine::Array* args = engine::Array::create();
    args->retain();
    args->addObject(engine::Integer::create(3));
    args->addObject(engine::Float::create(2.5f));
    args->addObject(engine::String::create("four"));
    args->addObject(engine::Bool::create(true));
    long sum = 0;
    for (auto _ : state) sum += bridge.stack->executeFunctionWithArgs(bridge.handler, args);
    benchmark::DoNotOptimize(sum);
    args->release();
}

BENCHMARK(BM_BarePcall);
BENCHMARK(BM_HandlerCall);
BENCHMARK(BM_HandlerCallArgumentsFirst);
BENCHMARK(BM_HandlerCallWithArgumentList);


}  // namespace

int main(int argc, char** argv) {
    // Fifteen short repetitions by default; the ratio is taken between the medians.
    varn_bench::initializeForMedians(argc, argv, 15, 0.1);
    varn_bench::TimingReporter reporter(varn_bench::TimingReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("handler call / bare lua_pcall", "BM_HandlerCall", "BM_BarePcall", "(goal <= 1.3x)");
    reporter.printRatio("handler call, arguments first / bare lua_pcall", "BM_HandlerCallArgumentsFirst",
                        "BM_BarePcall");
    benchmark::Shutdown();
    return 0;
}
