// Replays the fuzz targets' seed corpus, and deterministic mutations of it,
// in the sanitizer build: the fuzz bodies run on every test run, not only
// under libFuzzer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SeedCorpus.h"
#include "fuzz/ani/AniFuzzTargets.h"
#include "support/TestSupport.h"

namespace {

using ani_test::seeds;

// xorshift: the same mutants on every run.
struct Random {
    // Must not be zero: the shifts and xors would then yield zero for ever.
    uint64_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<uint32_t>(state);
    }
    // Gives 0 to n - 1, and 0 for an empty range, which avoids a division by zero.
    size_t below(size_t n) { return n ? next() % n : 0; }
};

// Applies one to four edits, each to the result of the one before, and stops early once nothing is
// left.
std::string mutate(const std::string& seed, Random& rnd) {
    std::string m = seed;
    static const uint32_t kInteresting[] = {0, 1, 0x7F, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    int edits = 1 + static_cast<int>(rnd.below(4));
    for (int e = 0; e < edits && !m.empty(); ++e) {
        size_t at = rnd.below(m.size());
        switch (rnd.below(5)) {
            case 0: m[at] = static_cast<char>(rnd.next()); break;
            // Cuts the text at the chosen position; position 0 empties it.
            case 1: m.resize(at); break;
            case 2:
                // Writes a boundary value low byte first, so 0xFFFF becomes FF FF 00 00; near the
                // end only the bytes that fit are written.
                for (int i = 0; i < 4 && at + static_cast<size_t>(i) < m.size(); ++i)
                    m[at + static_cast<size_t>(i)] = static_cast<char>(kInteresting[rnd.below(8)] >> (8 * i));
                break;
            // Repeats a piece of up to 63 bytes; substr shortens it at the end of the text.
            case 3: m.insert(at, m.substr(rnd.below(m.size()), rnd.below(64))); break;
            default: m.erase(at, rnd.below(16)); break;
        }
    }
    return m;
}

void replay(const char* corpus, bool (*target)(const uint8_t*, size_t), int mutantsPerSeed) {
    std::vector<std::string> files = seeds(corpus);
    ASSERT_FALSE(files.empty()) << corpus;
    // One generator serves all seeds in sorted order, so adding a seed changes the mutants of
    // those after it.
    Random rnd{0x9E3779B97F4A7C15ull};
    for (const std::string& seed : files) {
        EXPECT_TRUE(target(reinterpret_cast<const uint8_t*>(seed.data()), seed.size()));
        for (int i = 0; i < mutantsPerSeed; ++i) {
            std::string m = mutate(seed, rnd);
            // Stops at the first failing mutant, whose number together with the corpus is in the
            // message.
            ASSERT_TRUE(target(reinterpret_cast<const uint8_t*>(m.data()), m.size())) << corpus << " mutant " << i;
        }
    }
}

}  // namespace

TEST(FuzzReplay, XaniReader) { replay("xani", ani_fuzz::XaniReaderOne, 1500); }
TEST(FuzzReplay, JsonReader) { replay("json", ani_fuzz::JsonReaderOne, 800); }
TEST(FuzzReplay, Manager) { replay("manager", ani_fuzz::ManagerOne, 500); }
