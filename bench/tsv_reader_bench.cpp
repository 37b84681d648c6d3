// Reading a 50 MB table field by field with TSVReader, against the floor: a
// plain memchr split of the same bytes that only finds the fields and copies
// nothing. Both get the bytes the same way, through the file utilities' read
// hook (a fresh copy each time, as a package read gives), so the ratio
// compares the reading work. The hand-over alone is measured too, and the
// ratio without it is printed beside. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "engine/platform/FileUtils.h"
#include "utilities/tsvReader/TSVReader.h"
#include "support/TimingReporter.h"

namespace {

const size_t kTableBytes = 50u << 20;
const char kName[] = "bench.tsv";

// A game-style table: an id, a name, numbers, a flag, a hex colour and a
// free text, in quotes on one line in four.
const std::string& table() {
    static const std::string bytes = [] {
        std::mt19937 rng(7);
        auto r = [&rng] { return static_cast<unsigned>(rng()); };
        const char* words[] = {"sword", "shield", "potion_of_healing", "dragon", "fire", "ice", "x"};
        std::string out;
        out.reserve(kTableBytes + 256);
        out += "#id\tname\tattack\tdefence\tspeed\trare\tcolour\tnote\n";
        char line[256];
        for (unsigned id = 1; out.size() < kTableBytes; ++id) {
            bool quoted = r() % 4 == 0;
            int n = std::snprintf(line, sizeof line, "%u\t%s_%u\t%u\t%d\t%.3f\t%s\t0x%06X\t%s%s %s%s\n", id,
                                  words[r() % 7], r() % 100, r() % 10000, static_cast<int>(r() % 2000) - 1000,
                                  (r() % 100000) / 1000.0, (r() % 2) ? "true" : "false", r() & 0xFFFFFF,
                                  quoted ? "\"" : "", words[r() % 7], words[r() % 7], quoted ? "\"" : "");
            out.append(line, static_cast<size_t>(n));
        }
        return out;
    }();
    return bytes;
}

// Serves the table from memory while it lives.
struct ServedTable {
    ServedTable() {
        engine::FileUtils::instance().setFileReadHook(
            [](const std::string& name, const char*, size_t* size) -> unsigned char* {
                if (name != kName) return nullptr;
                const std::string& t = table();
                auto* copy = new unsigned char[t.size() + 1];
                std::memcpy(copy, t.data(), t.size());
                copy[t.size()] = 0;
                *size = t.size();
                return copy;
            });
    }
    ~ServedTable() { engine::FileUtils::instance().setFileReadHook(nullptr); }
};

void BM_TSVReaderFieldByField(benchmark::State& state) {
    ServedTable served;
    size_t fields = 0;
    for (auto _ : state) {
        TSVReader reader;
        if (!reader.Open(kName)) state.SkipWithError("open failed");
        std::string field;
        size_t bytes = 0;
        fields = 0;
        while (reader.NextLine()) {
            while (reader.CheckIndex()) {
                bytes += static_cast<size_t>(reader.Read(field));
                ++fields;
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["fields"] = static_cast<double>(fields);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table().size()));
}

void BM_MemchrSplitFloor(benchmark::State& state) {
    ServedTable served;
    size_t fields = 0;
    for (auto _ : state) {
        size_t size = 0;
        std::unique_ptr<unsigned char[]> data(engine::FileUtils::instance().getFileData(kName, "rb", &size));
        const char* p = reinterpret_cast<const char*>(data.get());
        const char* end = p + size;
        size_t bytes = 0;
        fields = 0;
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!eol) eol = end;
            while (p < eol) {
                const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(eol - p)));
                if (!tab) tab = eol;
                bytes += static_cast<size_t>(tab - p);
                ++fields;
                p = tab + 1;
            }
            p = eol + 1;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["fields"] = static_cast<double>(fields);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table().size()));
}

void BM_HandOverOnly(benchmark::State& state) {
    ServedTable served;
    for (auto _ : state) {
        size_t size = 0;
        std::unique_ptr<unsigned char[]> data(engine::FileUtils::instance().getFileData(kName, "rb", &size));
        benchmark::DoNotOptimize(data.get());
    }
}

BENCHMARK(BM_TSVReaderFieldByField)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MemchrSplitFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HandOverOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Prints the usual table, then the ratios.

}  // namespace

int main(int argc, char** argv) {
    table();  // built before timing
    benchmark::Initialize(&argc, argv);
    // Processor time: steadier than wall time on a busy machine, and the
    // same thing for a single-threaded loop.
    varn_bench::TimingReporter reporter(varn_bench::TimingReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double reader = reporter.seconds("BM_TSVReaderFieldByField");
    const double floor = reporter.seconds("BM_MemchrSplitFloor");
    const double handOver = reporter.seconds("BM_HandOverOnly");
    reporter.printRatio("TSVReader / memchr split", "BM_TSVReaderFieldByField", "BM_MemchrSplitFloor", "(goal: within 3x)");
    if (reader > handOver && floor > handOver && handOver > 0)
        std::printf("  without the file hand-over in either: %.2fx\n", (reader - handOver) / (floor - handOver));
    benchmark::Shutdown();
    return 0;
}
