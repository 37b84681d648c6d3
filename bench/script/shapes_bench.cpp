// Shapes drawn from Lua every frame, headless (llvmpipe), each iteration one
// frame (the script's drawing + tick + draw + glFinish):
//   - 1,000 solid circles and 1,000 solid rectangles, each call making its
//     points in Lua, into one draw node cleared every frame;
//   - the same shapes drawn by native code into the node: the floor, what
//     the frame costs without the script calls.
// The ratio (script / native) is the cost of the script surface: its calls,
// its point copies and the script allocator behind them. Both clocks are
// printed: wall time and the main thread's CPU time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/director/Director.h"
#include "engine/draw/DrawNode.h"
#include "engine/script/LuaStack.h"
#include "engine/scene/Scene.h"
#include "engine/textures/TextureCache.h"
#include "support/HeadlessView.h"
#include "support/TimingReporter.h"

namespace {

using namespace engine;

constexpr int kShapesOfEachKind = 1000;

// Shape `i` of frame `t`: both sides place them the same way.
const char* const kScript = R"(
local red = Color4F:new(1, 0.2, 0.2, 1)
local blue = Color4F:new(0.2, 0.4, 1, 0.8)
function drawShapes(draw, t, count)
    draw:clear()
    for i = 0, count - 1 do
        local x = (i * 37 + t * 3) % 1100 + 18
        local y = (i * 53 + t * 2) % 600 + 20
        draw:drawSolidCircle(Point(x, y), 6 + i % 5, 0, 24, red)
        draw:drawSolidRect(Point(x + 8, y), Point(x + 20, y + 10), blue)
    end
end
)";

struct Stage {
    GLView* view = nullptr;
    Scene* scene = nullptr;
    DrawNode* draw = nullptr;

    bool open(benchmark::State& state) {
        view = varn_bench::openHeadlessView(state);
        if (!view) return false;
        scene = Scene::create();
        draw = DrawNode::create();
        scene->addChild(draw);
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void close() {
        Director::destroyInstance();
        TextureCache::instance().removeAllTextures();
        if (view) view->release();
    }
};

void runFrames(benchmark::State& state, const std::function<void(int)>& beforeFrame) {
    Director* director = Director::getInstance();
    director->step(1.0f / 60);
    int frame = 0;
    for (auto _ : state) {
        beforeFrame(++frame);
        director->step(1.0f / 60);
        glFinish();
    }
    state.counters["draw_calls"] = double(director->getDrawCalls());
}

void BM_Shapes2000_FromLua(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    LuaStack* stack = LuaStack::create();
    if (stack->executeString(kScript) != 0) {
        state.SkipWithError("the benchmark script does not run");
    } else {
        lua_State* L = stack->getLuaState();
        runFrames(state, [&](int frame) {
            lua_getglobal(L, "drawShapes");
            stack->pushObject(stage.draw, "DrawNode");
            lua_pushnumber(L, frame);
            lua_pushnumber(L, kShapesOfEachKind);
            if (lua_pcall(L, 3, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                lua_pop(L, 1);
            }
        });
    }
    delete stack;
    stage.close();
}

void BM_Shapes2000_Native(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    const Color4F red(1, 0.2f, 0.2f, 1), blue(0.2f, 0.4f, 1, 0.8f);
    runFrames(state, [&](int t) {
        stage.draw->clear();
        for (int i = 0; i < kShapesOfEachKind; ++i) {
            float x = float((i * 37 + t * 3) % 1100 + 18), y = float((i * 53 + t * 2) % 600 + 20);
            stage.draw->drawSolidCircle(Vec2(x, y), float(6 + i % 5), 0, 24, 1, 1, red);
            stage.draw->drawSolidRect(Vec2(x + 8, y), Vec2(x + 20, y + 10), blue);
        }
    });
    stage.close();
}

// The script's side alone: the same calls into a node that is not drawn,
// against native calls (the frames above add the drawing to both).
void BM_Shapes2000_FromLua_CallsOnly(benchmark::State& state) {
    RefPtr<DrawNode> draw(DrawNode::create());
    LuaStack* stack = LuaStack::create();
    if (stack->executeString(kScript) != 0) {
        state.SkipWithError("the benchmark script does not run");
    } else {
        lua_State* L = stack->getLuaState();
        int frame = 0;
        for (auto _ : state) {
            lua_getglobal(L, "drawShapes");
            stack->pushObject(draw.get(), "DrawNode");
            lua_pushnumber(L, ++frame);
            lua_pushnumber(L, kShapesOfEachKind);
            if (lua_pcall(L, 3, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                lua_pop(L, 1);
                break;
            }
        }
    }
    delete stack;
}

void BM_Shapes2000_Native_CallsOnly(benchmark::State& state) {
    RefPtr<DrawNode> draw(DrawNode::create());
    const Color4F red(1, 0.2f, 0.2f, 1), blue(0.2f, 0.4f, 1, 0.8f);
    int t = 0;
    for (auto _ : state) {
        ++t;
        draw->clear();
        for (int i = 0; i < kShapesOfEachKind; ++i) {
            float x = float((i * 37 + t * 3) % 1100 + 18), y = float((i * 53 + t * 2) % 600 + 20);
            draw->drawSolidCircle(Vec2(x, y), float(6 + i % 5), 0, 24, 1, 1, red);
            draw->drawSolidRect(Vec2(x + 8, y), Vec2(x + 20, y + 10), blue);
        }
        benchmark::DoNotOptimize(draw->triangleCount());
    }
}

BENCHMARK(BM_Shapes2000_FromLua)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shapes2000_FromLua_CallsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Shapes2000_Native_CallsOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Shapes2000_Native)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    varn_bench::initializeForMedians(argc, argv, 5, 0.5);
    varn_bench::WallAndCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("2000 shapes from Lua / native, wall", "BM_Shapes2000_FromLua", "BM_Shapes2000_Native");
    reporter.cpu.printRatio("2000 shapes from Lua / native, main-thread CPU", "BM_Shapes2000_FromLua",
                            "BM_Shapes2000_Native");
    reporter.cpu.printRatio("2000 shape calls from Lua / native, CPU", "BM_Shapes2000_FromLua_CallsOnly",
                            "BM_Shapes2000_Native_CallsOnly", "(the script surface's cost)");
    benchmark::Shutdown();
    return 0;
}
