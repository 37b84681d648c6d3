// Loading one large animation (200 nodes, 50 actions of 30 tracks x 20 key
// frames) from "actor.xani" against the same from "actor.json", and against
// reading the file's bytes alone (the floor). Also reports the bytes a loaded
// animation holds, counted by a global allocation counter.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ani/AniData.h"
#include "ani/AniParserJson.h"
#include "ani/AniParserXani.h"
#include "content/ani/AniWriterJson.h"
#include "content/ani/AniWriterXani.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/platform/FileUtils.h"
#include "support/TimingReporter.h"

// ---- allocation counter: live bytes as the allocator hands them out ----
namespace {
std::atomic<long long> g_liveBytes{0};
}

// Replaces the allocator for the whole program, so allocations in the animation code and the
// standard library are counted as well. What is added is the usable size of the block, which can
// exceed the request; operator delete asks for the same figure, so the two cancel. A request for
// zero bytes becomes one, so a null from malloc can only mean failure.
void* operator new(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    g_liveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    if (!p) return;
    // The size has to be asked for before the block is freed.
    g_liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
// The array and sized forms forward to the one above, so each block is subtracted once by its real
// size, whatever size the caller passes.
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr int kTopNodes = 20;
constexpr int kChildrenEach = 9;  // 20 + 20 x 9 = 200 nodes
constexpr int kActions = 50;
constexpr int kTracks = 30;
constexpr int kFrames = 20;

std::string g_folder;

// Three fixed decimals, so 3.5 is written as "3.500" and the generated text is the same length on
// every run.
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// A document shaped like authored content: sprites with transforms, tracks
// whose key frames move, scale, turn and fade, some starting sub-actions.
std::string makeJson() {
    std::string j = R"({"ver":"1.0","fps":30,"type":"ani","arm":{"name":"bench_actor","nodes":[)";
    int id = 0;
    for (int t = 0; t < kTopNodes; ++t) {
        if (t) j += ',';
        // Ids run on through parents and children: top node t takes id 10t and its children the
        // nine after it. The names therefore cover part_0 to part_199 without a gap, which the
        // track names below depend on.
        j += R"({"name":"part_)" + std::to_string(id++) + R"(","img":"part_)" + std::to_string(t) +
             R"(.png","v":1,"type":1,"x":)" + num(t * 3.5) + R"(,"y":)" + num(t * -2.25) +
             R"(,"z":)" + std::to_string(t) + R"(,"pX":0.5,"pY":0.5,"cX":1,"cY":1,"r":)" + num(t) + R"(,"chilren":[)";
        for (int c = 0; c < kChildrenEach; ++c) {
            if (c) j += ',';
            j += R"({"name":"part_)" + std::to_string(id++) + R"(","img":"piece_)" + std::to_string(c) +
                 R"(.png","v":1,"type":1,"x":)" + num(c * 1.5) + R"(,"y":)" + num(c * 0.75) +
                 R"(,"pX":0.5,"pY":0.5,"cX":1,"cY":1})";
        }
        j += "]}";
    }
    j += R"(]},"ani":{"actions":{)";
    for (int a = 0; a < kActions; ++a) {
        if (a) j += ',';
        std::string name = "action_" + std::to_string(a);
        // The action is 40 frames long; its key frames fall on every second frame from 0 to 38.
        j += '"' + name + R"(":{"name":")" + name + R"(","fr":)" + std::to_string(kFrames * 2) + R"(,"data":{)";
        for (int t = 0; t < kTracks; ++t) {
            if (t) j += ',';
            // Steps through the nodes by 7, which has no factor in common with 200, so the 30
            // tracks of an action name 30 different nodes. Action 0 takes part_0, part_7 and so on
            // to part_196, then wraps to part_3.
            j += R"("part_)" + std::to_string((a + t * 7) % 200) + R"(":[)";
            for (int f = 0; f < kFrames; ++f) {
                if (f) j += ',';
                j += R"({"fi":)" + std::to_string(f * 2) + R"(,"v":1,"x":)" + num(f * 1.25 + t) + R"(,"y":)" +
                     num(f * -0.5) + R"(,"cX":)" + num(1 + f * 0.01) + R"(,"cY":)" + num(1 - f * 0.01) +
                     R"(,"r":)" + num(f * 4.5) + R"(,"a":)" + std::to_string(100 - f) + R"(,"cm":0)";
                // Once per action: the sixth key frame of the first track, at frame 10, names the
                // sub-action "spark" that is defined at the end of the document.
                if (f == 5 && t == 0) j += R"(,"sub":"spark","ff":0,"fn":6,"lp":1)";
                if (f == kFrames - 1) j += R"(,"tt":1)";
                j += '}';
            }
            j += ']';
        }
        j += "}}";
    }
    j += R"(}},"ani_sub":{"spark":{"name":"spark","fr":6,"data":{"part_1":[{"fi":0,"x":1},{"fi":5,"x":2}]}}}})";
    return j;
}

bool writeFiles(const std::string& folder, size_t& xaniSize, size_t& jsonSize) {
    std::string json = makeJson();
    an::AniParserJson parser;
    an::AniData data;
    // The binary file is written from the animation just parsed out of the JSON text, so both
    // files describe the same content and their load times can be compared.
    if (!parser.ParseText(json.data(), json.size()) || !data.Init(&parser)) return false;
    std::vector<unsigned char> xani;
    std::string error;
    if (!an::WriteXani(data, xani, error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return false;
    }
    xaniSize = xani.size();
    jsonSize = json.size();
    return engine::FileUtils::writeFileAtomically(folder + "/actor.xani", xani.data(), xani.size()) &&
           engine::FileUtils::writeFileAtomically(folder + "/actor.json", json.data(), json.size());
}

// Times the load only: the previous animation is destroyed outside the
// timed part (releasing is not loading).
template <class Parser>
void loadLoop(benchmark::State& state) {
    Parser parser;  // one reader for every load, as the manager keeps it
    std::unique_ptr<an::AniData> data;
    for (auto _ : state) {
        state.PauseTiming();
        // Destroys the animation of the previous round and constructs the empty one for this
        // round, both while the clock is stopped.
        data.reset(new an::AniData());
        state.ResumeTiming();
        if (!parser.Parser(g_folder.c_str()) || !data->Init(&parser)) state.SkipWithError("load failed");
        // Uses a result of the load, so that the work cannot be optimised away.
        benchmark::DoNotOptimize(data->NodeCount());
    }
}

void BM_LoadXani(benchmark::State& state) { loadLoop<an::AniParserXani>(state); }
void BM_LoadJson(benchmark::State& state) { loadLoop<an::AniParserJson>(state); }
void BM_ReadFileBytes(benchmark::State& state) {
    std::string file = g_folder + "/actor.xani";
    for (auto _ : state) {
        size_t size = 0;
        unsigned char* bytes = engine::FileUtils::instance().getFileData(file, "r", &size);
        benchmark::DoNotOptimize(bytes);
        // getFileData hands over a new[] buffer. Unlike in loadLoop, releasing it is part of the
        // timed work.
        delete[] bytes;
    }
}
BENCHMARK(BM_LoadXani)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadJson)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMicrosecond);


// Bytes held by one loaded animation: its records and lists, and the pool
// blocks and set entries its texts took (measured from an empty pool).
long long heldBytes() {
    // writeFiles has already loaded the same texts once. The pool is emptied before the starting
    // figure is read, so that this load has to take its own room for them.
    an::xaniStrs::Free();
    long long before = g_liveBytes;
    // On the heap, so that it can be deleted before the figure is taken: what it allocated is
    // added and then subtracted again.
    auto* parser = new an::AniParserXani();
    auto* data = new an::AniData();
    if (!parser->Parser(g_folder.c_str()) || !data->Init(parser)) return -1;
    delete parser;  // the reader's copy of the file is not the animation's
    // Read while data is still alive; after the delete below, its bytes would have left the
    // counter.
    long long held = g_liveBytes - before;
    delete data;
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/varn-ani-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    g_folder = pattern;
    size_t xaniSize = 0, jsonSize = 0;
    if (!writeFiles(g_folder, xaniSize, jsonSize)) return 1;
    // Runs after writeFiles has returned and its animation is destroyed, and before any benchmark
    // loads one, so no live animation loses its texts when the pool is emptied.
    long long held = heldBytes();

    benchmark::Initialize(&argc, argv);
    varn_bench::TimingReporter collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    // The names have to match the registered benchmark functions.
    double xani = collector.seconds("BM_LoadXani");
    double json = collector.seconds("BM_LoadJson");
    double floor = collector.seconds("BM_ReadFileBytes");
    std::printf("\nactor.xani %zu bytes, actor.json %zu bytes\n", xaniSize, jsonSize);
    // Both times serve as divisors below. As an example, 5000 us for JSON against 400 us for
    // binary prints 12.5x and meets the first goal.
    if (xani > 0 && floor > 0) {
        std::printf("JSON load / binary load:      %.1fx  (goal >= 10x: %s)\n", json / xani,
                    json / xani >= 10 ? "met" : "MISSED");
        std::printf("binary load / file read floor: %.2fx  (goal <= 4x: %s)\n", xani / floor,
                    xani / floor <= 4 ? "met" : "MISSED");
    }
    std::printf("bytes held by the loaded animation: %lld = %.2fx its actor.xani  (goal <= 1.5x: %s)\n", held,
                static_cast<double>(held) / static_cast<double>(xaniSize),
                static_cast<double>(held) <= 1.5 * static_cast<double>(xaniSize) ? "met" : "MISSED");
    // Only now, since every benchmark iteration reads the files from this folder again.
    engine::FileUtils::removeDirectory(g_folder);
    benchmark::Shutdown();
    return 0;
}
