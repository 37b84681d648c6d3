// Animation playback at scale: 500 actors of 40 parts each playing at once.
//   - BM_AniNodesStep: one frame of the engine (scheduler tick, the action
//     manager stepping each actor's runner over its parts' packed tracks)
//     against BM_PlainKeyFrameLoopFloor, a plain loop that interpolates the
//     same key frames into the same scene nodes (goal: within 2.5x).
//   - BM_PlayCached / BM_PlayUncached: the cost of `play` replaying the
//     action cache against rebuilding every sequence.
//   - Bytes held per playing actor (nodes, actions, caches; the shared
//     atlas texture and sprite frames are loaded before counting), with the
//     action cache on and off, and per actor that plays nothing (its parts
//     and batch alone), printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "ani/CCAniNode.h"
#include "ani/xaniManager.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/actions/ActionArena.h"
#include "engine/director/Director.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "shared/Singleton.h"
#include "support/TimingReporter.h"

// Live heap bytes, for the per-actor figure.
namespace {
std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gAlignedBytes{0};  // of it, aligned requests (the action arena's regions)
}  // namespace

void* operator new(size_t size) {
    void* p = std::malloc(size + 16);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = size;
    gLiveBytes += static_cast<long long>(size);
    return static_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - 16;
    gLiveBytes -= static_cast<long long>(*reinterpret_cast<size_t*>(base));
    std::free(base);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void* operator new[](size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
// Aligned requests (the action arena's regions) are counted too: the size
// sits at the start of one alignment step in front of the block.
namespace {
size_t stepOf(std::align_val_t align) { return std::max(static_cast<size_t>(align), size_t(16)); }
}  // namespace
void* operator new(size_t size, std::align_val_t align) {
    const size_t step = stepOf(align);
    void* p = std::aligned_alloc(step, (size + 2 * step - 1) / step * step);
    if (!p) throw std::bad_alloc();
    *static_cast<size_t*>(p) = size;
    gLiveBytes += static_cast<long long>(size);
    gAlignedBytes += static_cast<long long>(size);
    return static_cast<char*>(p) + step;
}
void operator delete(void* p, std::align_val_t align) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - stepOf(align);
    gLiveBytes -= static_cast<long long>(*reinterpret_cast<size_t*>(base));
    gAlignedBytes -= static_cast<long long>(*reinterpret_cast<size_t*>(base));
    std::free(base);
}
void operator delete(void* p, size_t, std::align_val_t align) noexcept { operator delete(p, align); }

namespace {

using namespace engine;

constexpr int kActors = 500;
constexpr int kParts = 40;
constexpr int kFps = 30;
constexpr int kLength = 31;  // frames: about a second, like the game's attack and walk cycles
// With 31 frames the keys fall on 0, 5 and so on to 30: seven keys and six gaps, the last key
// exactly on the last frame.
constexpr int kKeyEvery = 5;
// Two ticks for each animation frame at 30 fps.
constexpr float kDt = 1.0f / 60;

// These three are pure functions of part and key number. The JSON file and the plain loop both
// take their values from them, so both benchmarks interpolate the same numbers; part 4 at key 2
// gives (28 + 26) % 50 = 4.
float keyX(int part, int k) { return static_cast<float>((part * 7 + k * 13) % 50); }
float keyScale(int part, int k) { return 1.0f + static_cast<float>((part + k) % 5) / 10; }
float keyRotation(int part, int k) { return static_cast<float>((part * 3 + k * 11) % 90); }

void writeText(const std::string& path, const std::string& text) {
    FileUtils::writeFileAtomically(path, text.data(), text.size());
}

// The first call makes the folder and writes the three files; later calls return the same path at
// once. Actors, repeated benchmark runs and the clean-up in main therefore all share one folder.
std::string folder() {
    static std::string path;
    if (!path.empty()) return path;
    char tmpl[] = "/tmp/varn-ani-bench-XXXXXX";
    path = mkdtemp(tmpl);
    std::string nodes, frames, tracks;
    for (int p = 0; p < kParts; ++p) {
        const std::string name = "p" + std::to_string(p);
        nodes += (p ? "," : "") + std::string(R"({"name": ")") + name +
                 R"(", "img": "f.png", "v": 1, "type": 1, "cX": 1, "cY": 1})";
        std::string keys;
        for (int k = 0; k * kKeyEvery < kLength; ++k) {
            char buf[200];
            std::snprintf(buf, sizeof buf, R"(%s{"fi": %d, "v": 1, "x": %g, "y": 0, "cX": %g, "cY": %g, "r": %g, "a": 100})",
                          k ? "," : "", k * kKeyEvery, keyX(p, k), keyScale(p, k), keyScale(p, k), keyRotation(p, k));
            keys += buf;
        }
        tracks += (p ? "," : "") + std::string("\"") + name + "\": [" + keys + "]";
    }
    const std::string json = R"({"ver": "1.0", "fps": )" + std::to_string(kFps) +
                             R"(, "type": "ani", "arm": {"name": "bench", "nodes": [)" + nodes +
                             R"(]}, "ani": {"actions": {"loop": {"name": "loop", "fr": )" + std::to_string(kLength) +
                             R"(, "data": {)" + tracks + R"(}}}}, "ani_sub": {}})";
    writeText(path + "/actor.json", json);
    writeText(path + "/actor.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>f.png</key><dict>"
        "<key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key><string>{0,0}</string>"
        "<key>sourceSize</key><string>{4,4}</string></dict></dict><key>metadata</key><dict><key>format</key>"
        "<integer>2</integer><key>textureFileName</key><string>actor.png</string></dict></dict></plist>");
    // An opaque white 4 x 4 RGBA picture, which the single frame in the plist covers entirely;
    // every part shows that frame.
    std::vector<uint8_t> rgba(4 * 4 * 4, 255);
    savePNG(path + "/actor.png", rgba.data(), 4, 4, 4, false);
    return path;
}

// Drops any Director left from before, so each run begins with a new one. A scene has to be
// running before makeActors, which adds its nodes to it; the step of zero seconds runs the engine
// once without advancing time.
void startEngine() {
    Director::destroyInstance();
    varn::Singleton<an::xaniStrs>::Instance();
    varn::Singleton<an::xaniManager>::Instance()->Init(an::PARSER_JSON);
    Director::getInstance()->runWithScene(Scene::create());
    Director::getInstance()->step(0);
}

// The order matters: the Director goes first, then the objects still waiting in the autorelease
// pool, and the manager last, so it still exists while those are released.
void stopEngine() {
    Director::destroyInstance();
    AutoreleasePool::current().drain();
    varn::Singleton<an::xaniManager>::Destroy();
}

// The pointers returned are borrowed: the nodes belong to the running scene, so they must not be
// used after stopEngine.
std::vector<an::CCAniNode*> makeActors(int count, bool cache) {
    std::vector<an::CCAniNode*> actors;
    Scene* scene = Director::getInstance()->getRunningScene();
    for (int i = 0; i < count; ++i) {
        an::CCAniNode* node = an::CCAniNode::create(folder(), folder(), 0, cache, false, -1, -1);
        // Stops the program rather than measure with fewer actors than the figures are divided by.
        if (!node) std::abort();
        scene->addChild(node);
        actors.push_back(node);
    }
    return actors;
}

void BM_AniNodesStep(benchmark::State& state) {
    startEngine();
    std::vector<an::CCAniNode*> actors = makeActors(kActors, true);
    for (an::CCAniNode* a : actors) a->play("loop", 0, 0);
    // Releases what creating and starting the actors left in the pool, so that it is not carried
    // into the timed frames.
    AutoreleasePool::current().drain();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    int frames = 0;
    for (auto _ : state) {
        // Ticks the scheduler alone instead of stepping the Director, so the time is that of the
        // animation work.
        scheduler->tick(kDt);
        // 2 * 30 = 60 ticks of 1/60 s make one second, which is the 30 frame intervals between the
        // first and the last key.
        if (++frames == 2 * (kLength - 1)) {  // the action ends: start it again, untimed
            state.PauseTiming();
            for (an::CCAniNode* a : actors) a->play("loop", 0, 0);
            AutoreleasePool::current().drain();
            frames = 0;
            state.ResumeTiming();
        }
    }
    // One item is one part in one frame: 500 * 40 = 20000 for each iteration.
    state.SetItemsProcessed(state.iterations() * kActors * kParts);
    stopEngine();
}
BENCHMARK(BM_AniNodesStep)->Unit(benchmark::kMillisecond);

// The same key frames by hand: per part its key values and the time into
// the current gap, written into the same scene nodes.
struct PlainTrack {
    Node* node;
    std::vector<float> x, scale, rotation;
    float elapsed = 0;
    // Index of the key at the left end of the current gap. key + 1 has to be a valid index too, as
    // the loop reads both ends.
    size_t key = 0;
};

void BM_PlainKeyFrameLoopFloor(benchmark::State& state) {
    startEngine();
    // These actors are never told to play, so nothing but the loop below moves their parts.
    std::vector<an::CCAniNode*> actors = makeActors(kActors, true);
    std::vector<PlainTrack> tracks;
    for (an::CCAniNode* a : actors) {
        for (int p = 0; p < kParts; ++p) {
            PlainTrack t;
            // The names are the ones folder() gives the parts in the JSON file.
            t.node = static_cast<Node*>(a->nodes()->objectForKey("p" + std::to_string(p)));
            for (int k = 0; k * kKeyEvery < kLength; ++k) {
                t.x.push_back(keyX(p, k));
                t.scale.push_back(keyScale(p, k));
                t.rotation.push_back(keyRotation(p, k));
            }
            tracks.push_back(std::move(t));
        }
    }
    AutoreleasePool::current().drain();
    // 5 / 30 s, about 0.167 s, or ten ticks.
    const float gap = static_cast<float>(kKeyEvery) / kFps;
    for (auto _ : state) {
        for (PlainTrack& t : tracks) {
            t.elapsed += kDt;
            while (t.elapsed >= gap) {  // the next gap; after the last one the loop starts again
                t.elapsed -= gap;
                // With seven keys, key 4 moves on to 5, since 6 < 7; key 5 begins the last gap, so
                // it returns to 0. The time left over in elapsed is kept, so no part of a tick is
                // lost at a boundary.
                t.key = t.key + 2 < t.x.size() ? t.key + 1 : 0;
            }
            // Lies from 0 up to but not including 1, as the loop above took off whole gaps.
            // Halfway through the first gap, part 0 goes from x 0 towards 13 and stands at 6.5.
            const float u = t.elapsed / gap;
            const size_t a = t.key, b = t.key + 1;
            t.node->setPosition(Vec2(t.x[a] + (t.x[b] - t.x[a]) * u, 0));
            const float s = t.scale[a] + (t.scale[b] - t.scale[a]) * u;
            t.node->setScale(s, s);
            t.node->setRotation(t.rotation[a] + (t.rotation[b] - t.rotation[a]) * u);
        }
        // Makes the compiler treat the node values as read, so the writes stay in the loop.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kActors * kParts);
    stopEngine();
}
BENCHMARK(BM_PlainKeyFrameLoopFloor)->Unit(benchmark::kMillisecond);

void playLoop(benchmark::State& state, bool cache) {
    startEngine();
    an::CCAniNode* node = makeActors(1, cache).front();
    // An untimed first play, so that with the cache on, the timed ones find the action already
    // built.
    node->play("loop", 0, 0);
    for (auto _ : state) {
        node->play("loop", 0, 0);
        // Inside the timed part on purpose of the measure: objects that a play leaves for release
        // count towards its cost, and the pool does not grow from one iteration to the next.
        AutoreleasePool::current().drain();
    }
    stopEngine();
}
void BM_PlayCached(benchmark::State& state) { playLoop(state, true); }
void BM_PlayUncached(benchmark::State& state) { playLoop(state, false); }
BENCHMARK(BM_PlayCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlayUncached)->Unit(benchmark::kMicrosecond);

// The heap's live bytes with the arena's regions counted by the blocks in
// use (regions stay allocated once made, and freed blocks are reused).
long long liveBytes() {
    return gLiveBytes.load() - gAlignedBytes.load() + static_cast<long long>(ActionArena::shared().bytesInUse());
}

// Heap bytes per actor after a few frames, playing or not.
long long bytesPerActor(bool cache, bool play = true) {
    startEngine();
    makeActors(1, cache).front()->play("loop", 0, 0);  // the shared atlas and data, not counted
    Director::getInstance()->step(kDt);
    const long long before = liveBytes();
    std::vector<an::CCAniNode*> actors = makeActors(kActors, cache);
    if (play)
        for (an::CCAniNode* a : actors) a->play("loop", 0, 0);
    for (int i = 0; i < 3; ++i) Director::getInstance()->step(kDt);
    const long long after = liveBytes();
    stopEngine();
    return (after - before) / kActors;
}


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    varn_bench::TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("frame step / plain key-frame loop", "BM_AniNodesStep", "BM_PlainKeyFrameLoopFloor", "(goal <= 2.5x)");
    reporter.printRatio("play uncached / play cached", "BM_PlayUncached", "BM_PlayCached");
    const long long on = bytesPerActor(true), off = bytesPerActor(false);
    std::printf("bytes per playing actor (%d parts): action cache on %lld, off %lld (goal <= 25 KB); idle %lld\n", kParts,
                on, off, bytesPerActor(true, false));
    for (const char* name : {"/actor.json", "/actor.plist", "/actor.png"}) std::remove((folder() + name).c_str());
    ::rmdir(folder().c_str());
    benchmark::Shutdown();
    return 0;
}
