// Layout files and scroll views, each against a peer in the same run:
//   - reading a layout of 500 nodes (position, scale, rotation, tag, colour)
//     against building the same tree from Lua calls (goal: the file at least
//     as fast, ratio <= 1);
//   - a frame of a scroll view listing 1,000 entries with the entries
//     outside the view culled, against the same list fully drawn (drawn
//     through the counting renderer, so the ratio is the engine's own cost).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/layout/LayoutReader.h"
#include "engine/renderer/NullRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaStack.h"
#include "engine/ui/ScrollView.h"
#include "support/TimingReporter.h"

namespace {

using namespace engine;

// Runs two pairs of benchmarks and prints the ratio within each pair. The first pair makes the
// same tree, once by parsing a generated text and once by running a Lua chunk; the figures in both
// must be kept equal by hand, including this count, which the chunk spells out as 0 to 499. Both
// drain their pool inside the timed loop, so that work counts on either side. The second pair
// shares one function and differs only in the culling flag.
constexpr int kNodes = 500;

std::string layoutText() {
    std::string text = "layout 1\nnode Node\n  prop contentSize size 1136 640\n";
    for (int i = 0; i < kNodes; ++i) {
        const std::string n = std::to_string(i);
        // 40 columns 28 apart and rows 50 apart: node 85 is in column 5 of row 2, at (140, 100).
        // The integer division here corresponds to math.floor in the Lua chunk.
        text += "  node Node\n    prop position position " + std::to_string(i % 40 * 28) + " " +
                std::to_string(i / 40 * 50) + "\n    prop scale scale 1.5 1.5\n    prop rotation degrees " +
                std::to_string(i % 360) + "\n    prop tag int " + n + "\n    prop color color 200 100 50\n  end\n";
    }
    return text + "end\n";
}

// The global `built` is overwritten by each run, so it refers to the newest tree only.
const char* kLuaBuild = R"(
local root = Node:create()
root:setContentSize(Size(1136, 640))
for i = 0, 499 do
    local n = Node:create()
    n:setPosition(i % 40 * 28, math.floor(i / 40) * 50)
    n:setScale(1.5)
    n:setRotation(i % 360)
    n:setTag(i)
    n:setColor(Color3B(200, 100, 50))
    root:addChild(n)
end
built = root
)";

void BM_LayoutFile500(benchmark::State& state) {
    Director::getInstance();
    const std::string text = layoutText();
    LayoutReader* reader = LayoutReader::create();
    // A reference held until the release at the end, so that draining a pool cannot free the
    // reader in between.
    reader->retain();
    AutoreleasePool pool;
    for (auto _ : state) {
        Node* root = reader->readNodeGraphFromString(text, "bench.layout", nullptr, Size(1136, 640));
        benchmark::DoNotOptimize(root);
        pool.drain();
    }
    // A text that is read with errors could give a smaller tree and too good a time, so the run is
    // reported as failed instead.
    if (!reader->errors().empty()) state.SkipWithError(reader->errors().front().c_str());
    reader->release();
}

void BM_LuaCalls500(benchmark::State& state) {
    Director::getInstance();
    LuaStack* stack = LuaStack::create();
    lua_State* L = stack->getLuaState();
    if (luaL_loadstring(L, kLuaBuild) != 0) {
        state.SkipWithError("the Lua chunk does not compile");
        delete stack;
        return;
    }
    // luaL_ref pops the compiled chunk and keeps it in the registry. The loop therefore pays for
    // running the chunk but not for compiling it, while the layout text is parsed anew on every
    // pass.
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    AutoreleasePool pool;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        // The call takes the chunk off the stack, which is why it is pushed again on each pass. On
        // failure the error message is left on top.
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        pool.drain();
    }
    delete stack;
}

// A list row that submits a single quad whenever it is drawn. Its 480 x 60 size is written in
// create, in draw and in the row spacing of scrollFrame, and the three have to agree.
class Entry : public Node {
public:
    static Entry* create() {
        auto* e = new Entry();
        e->init();
        e->setContentSize(Size(480, 60));
        e->autorelease();
        return e;
    }
    void draw(Renderer& renderer, const AffineTransform& world) override {
        RenderVertex v[4];
        const Vec2 corners[4] = {{0, 0}, {480, 0}, {0, 60}, {480, 60}};
        for (int i = 0; i < 4; ++i) v[i].position = world.apply(corners[i]);
        QuadCommand q;
        // Points into the local array, so the vertices are valid only until draw returns.
        q.vertices = v;
        q.quadCount = 1;
        renderer.submitQuads(q);
    }
};

void scrollFrame(benchmark::State& state, bool culling) {
    // The tree benchmarks leave their director in place, so start from a fresh one.
    Director::destroyInstance();
    Director* director = Director::getInstance();
    NullRenderer renderer;
    director->setRenderer(&renderer);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    ScrollView* view = ScrollView::create(Size(480, 240), nullptr);
    view->setDirection(ScrollViewDirection::Vertical);
    // 1000 rows of 60 make 60000. The 240-high window covers at most five rows, for example 500 to
    // 504 at offset -30007.
    view->setContentSize(Size(480, 60000));
    for (int i = 0; i < 1000; ++i) {
        Entry* e = Entry::create();
        e->setPosition(0, 60.f * i);
        view->addChild(e);
    }
    view->setCullingEnabled(culling);
    scene->addChild(view);
    director->step(0);
    float y = -30000;
    for (auto _ : state) {
        // From -30000 it takes 4143 steps of 7 to reach -59001, then the scroll starts over. That
        // stays above 240 - 60000 = -59760, the offset at which the list ends, so the window is
        // full in every frame.
        y = y <= -59000 ? -30000 : y - 7;  // a steady scroll
        view->setContentOffset(Vec2(0, y));
        director->step(1.0f / 60);
    }
    state.counters["drawn"] = renderer.lastFrameDrawCalls();
    // The renderer is a local of this function, so the director has to let go of it before the
    // return.
    director->setRenderer(nullptr);
    Director::destroyInstance();
}

void BM_ScrollListCulled(benchmark::State& state) { scrollFrame(state, true); }
void BM_ScrollListFullyDrawn(benchmark::State& state) { scrollFrame(state, false); }

BENCHMARK(BM_LayoutFile500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaCalls500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollListCulled)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollListFullyDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::setLogQuiet(true);
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    // Inserted right after the program name, ahead of the caller's own flags, so that the same
    // flag given on the command line is read later and wins. The pointers lead into the two
    // strings, which must stay alive while the arguments are in use.
    args.insert(args.begin() + 1, {&repetitions[0], &aggregates[0]});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    varn_bench::TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("500-node layout file / the same tree from Lua calls", "BM_LayoutFile500", "BM_LuaCalls500",
                        "(goal <= 1x)");
    reporter.printRatio("1,000-entry list frame, culled / fully drawn", "BM_ScrollListCulled",
                        "BM_ScrollListFullyDrawn");
    benchmark::Shutdown();
    return 0;
}
