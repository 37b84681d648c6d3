// The scripts' allocator (the one that keeps the memory ceiling) against
// LuaJIT's own allocator, side by side:
//   - the allocation function called directly: 256 small blocks (16 … 136
//     bytes) made, grown and freed, the way the collector's objects come and go;
//   - a Lua loop that makes small tables, strings and closures (the
//     allocator and the collector together).
// The ratios (ceiling / LuaJIT) are printed at the end; the goal is at most
// 1.0. Times are CPU times, medians of interleaved repetitions.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/script/LuaStack.h"
#include "support/TimingReporter.h"

namespace {

constexpr int kBlocks = 256;

void allocateAndFree(benchmark::State& state, lua_State* L) {
    void* ud = nullptr;
    lua_Alloc allocate = lua_getallocf(L, &ud);
    void* blocks[kBlocks];
    for (auto _ : state) {
        for (int i = 0; i < kBlocks; ++i) blocks[i] = allocate(ud, nullptr, 0, size_t(16 + (i % 16) * 8));
        for (int i = 0; i < kBlocks; i += 4) {
            size_t size = size_t(16 + (i % 16) * 8);
            blocks[i] = allocate(ud, blocks[i], size, size + 24);
        }
        for (int i = 0; i < kBlocks; ++i) {
            size_t size = size_t(16 + (i % 16) * 8) + (i % 4 == 0 ? 24 : 0);
            allocate(ud, blocks[i], size, 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks);
}

void BM_Blocks_Ceiling(benchmark::State& state) {
    engine::LuaStack* stack = engine::LuaStack::createBare();
    allocateAndFree(state, stack->getLuaState());
    delete stack;
}

void BM_Blocks_LuaJIT(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    allocateAndFree(state, L);
    lua_close(L);
}

const char* const kSmallObjects = R"(
function churn(n)
    local keep = {}
    for i = 1, n do
        local t = {x = i, y = i + 1}
        local s = "k" .. i
        local f = function() return t.x end
        keep[i % 64 + 1] = {t, s, f}
    end
    return #keep
end
)";

void churn(benchmark::State& state, lua_State* L) {
    for (auto _ : state) {
        lua_getglobal(L, "churn");
        lua_pushnumber(L, 1000);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}

void BM_Script_Ceiling(benchmark::State& state) {
    engine::LuaStack* stack = engine::LuaStack::createBare();
    stack->executeString(kSmallObjects);
    churn(state, stack->getLuaState());
    delete stack;
}

void BM_Script_LuaJIT(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kSmallObjects);
    churn(state, L);
    lua_close(L);
}

BENCHMARK(BM_Blocks_Ceiling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blocks_LuaJIT)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Script_Ceiling)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Script_LuaJIT)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    varn_bench::initializeForMedians(argc, argv, 7, 0.2);
    varn_bench::TimingReporter reporter(varn_bench::TimingReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("small blocks, ceiling / LuaJIT", "BM_Blocks_Ceiling", "BM_Blocks_LuaJIT", "(goal <= 1.0)");
    reporter.printRatio("small objects from Lua, ceiling / LuaJIT", "BM_Script_Ceiling", "BM_Script_LuaJIT",
                        "(goal <= 1.0)");
    benchmark::Shutdown();
    return 0;
}
