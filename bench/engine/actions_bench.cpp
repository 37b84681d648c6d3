// Stepping 10,000 nodes, each running a repeated sequence of a move, a scale
// and a rotation, against plain loops that interpolate the same values:
//   - into the same 10,000 scene nodes through their setters (the floor of
//     any code that animates the scene graph), and
//   - into a packed array of plain structs (pure arithmetic, no scene).
// The floors keep no action objects, reference counts, pause or removal checks: a bound, not a peer.
// Prints both ratios (goals: within 2x of the loop into the nodes, within
// 3x of the packed array). NODES=<n> in the
// environment changes the node count (to tell cache effects from code).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "support/TimingReporter.h"

using namespace engine;

namespace {

static int kNodes = getenv("NODES") ? atoi(getenv("NODES")) : 10000;
constexpr float kDt = 1.0f / 60;
constexpr float kPhase = 0.5f;  // seconds per move, scale and rotate

void BM_ActionManagerStep(benchmark::State& state) {
    Director::destroyInstance();
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    for (int i = 0; i < kNodes; ++i) {
        Node* node = Node::create();
        scene->addChild(node);
        const float f = static_cast<float>(i % 97);
        node->runAction(RepeatForever::create(Sequence::create({
            MoveBy::create(kPhase, Vec2(f, -f)),
            ScaleTo::create(kPhase, 1.0f + f / 100),
            RotateBy::create(kPhase, f),
        })));
    }
    AutoreleasePool::current().drain();
    Scheduler* scheduler = director->getScheduler();
    for (auto _ : state) {
        scheduler->tick(kDt);
    }
    benchmark::DoNotOptimize(scene->getChildren().front()->getPosition());
    state.SetItemsProcessed(state.iterations() * kNodes);
    Director::destroyInstance();
}
BENCHMARK(BM_ActionManagerStep)->Unit(benchmark::kMicrosecond);

// The same motion by hand: per node the elapsed time of its loop, the start
// values of the current phase and the node-like state the phase writes.
struct PlainNode {
    float x = 0, y = 0, scale = 1, rotation = 0;
    float elapsed = 0;
    float startX = 0, startY = 0, startScale = 1, startRotation = 0;
    int phase = 0;
    float amount = 0;
};

// One frame of the hand-written motion; returns the phase's values through `apply`.
template <class Apply>
inline void advancePlain(PlainNode& n, Apply&& apply) {
    n.elapsed += kDt;
    while (n.elapsed >= kPhase) {
        // Finish the phase at its end values and start the next one.
        n.elapsed -= kPhase;
        if (n.phase == 0) { n.x = n.startX + n.amount; n.y = n.startY - n.amount; }
        else if (n.phase == 1) n.scale = 1.0f + n.amount / 100;
        else n.rotation = n.startRotation + n.amount;
        n.phase = (n.phase + 1) % 3;
        n.startX = n.x; n.startY = n.y; n.startScale = n.scale; n.startRotation = n.rotation;
    }
    const float t = n.elapsed / kPhase;
    if (n.phase == 0) { n.x = n.startX + n.amount * t; n.y = n.startY - n.amount * t; }
    else if (n.phase == 1) n.scale = n.startScale + (1.0f + n.amount / 100 - n.startScale) * t;
    else n.rotation = n.startRotation + n.amount * t;
    apply(n);
}

void BM_PlainInterpolationFloor(benchmark::State& state) {
    std::vector<PlainNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i) nodes[i].amount = static_cast<float>(i % 97);
    for (auto _ : state) {
        for (PlainNode& n : nodes) advancePlain(n, [](PlainNode&) {});
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(nodes.front().x);
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainInterpolationFloor)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopIntoNodesFloor(benchmark::State& state) {
    Director::destroyInstance();
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    std::vector<PlainNode> plain(kNodes);
    std::vector<Node*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        plain[i].amount = static_cast<float>(i % 97);
        Node* node = Node::create();
        scene->addChild(node);
        nodes.push_back(node);
    }
    AutoreleasePool::current().drain();
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i) {
            Node* node = nodes[i];
            advancePlain(plain[i], [node](PlainNode& n) {
                if (n.phase == 0) node->setPosition(Vec2(n.x, n.y));
                else if (n.phase == 1) node->setScale(n.scale);
                else node->setRotation(n.rotation);
            });
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    Director::destroyInstance();
}
BENCHMARK(BM_PlainLoopIntoNodesFloor)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv) {
    // Nine interleaved repetitions by default, CPU time: the ratios are
    // taken between the medians (on a shared machine the wall clock mostly
    // measures the other work).
    varn_bench::initializeForMedians(argc, argv, 9, 0.2);
    varn_bench::TimingReporter reporter(varn_bench::TimingReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("actions / BM_PlainLoopIntoNodesFloor", "BM_ActionManagerStep", "BM_PlainLoopIntoNodesFloor",
                        "(goal <= 2x)");
    reporter.printRatio("actions / BM_PlainInterpolationFloor", "BM_ActionManagerStep", "BM_PlainInterpolationFloor",
                        "(goal <= 3x)");
    benchmark::Shutdown();
    return 0;
}
