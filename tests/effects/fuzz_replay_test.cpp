// Replays the "eff.json" fuzz seeds, and deterministic mutations of them, in
// the sanitizer build: the fuzz body runs on every test run.
#include <gtest/gtest.h>

#include <string>

#include "ani/SeedCorpus.h"
#include "fuzz/ani/EffFuzzTarget.h"

TEST(EffFuzzReplay, SeedsAndTheirMutationsStayInBounds) {
    const std::vector<std::string> seeds = ani_test::seeds("eff");
    ASSERT_GE(seeds.size(), 5u);
    // A fixed start value gives the same mutations on every run, so a failure can be repeated. It
    // must not be 0, because shifts and xors would then yield 0 forever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<size_t>(state);
    };
    size_t runs = 0;
    for (const std::string& seed : seeds) {
        auto run = [&runs](const std::string& text) {
            ++runs;
            return ani_fuzz::EffJsonOne(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        };
        EXPECT_TRUE(run(seed));
        for (int i = 0; i < 200; ++i) {
            std::string mutant = seed;
            const size_t edits = 1 + next() % 4;
            // An erase can empty the text, which ends the edits early: the modulo by its size
            // would otherwise divide by zero.
            for (size_t e = 0; e < edits && !mutant.empty(); ++e) {
                const size_t at = next() % mutant.size();
                switch (next() % 3) {
                    case 0: mutant[at] = static_cast<char>(next()); break;
                    // Counts that reach past the end are cut off by erase() and substr(), so just
                    // the start positions need the modulo.
                    case 1: mutant.erase(at, 1 + next() % 8); break;
                    default: mutant.insert(at, mutant.substr(next() % mutant.size(), 1 + next() % 16));
                }
            }
            EXPECT_TRUE(run(mutant));
        }
    }
    // Each seed runs once unchanged and 200 times mutated.
    EXPECT_EQ(runs, seeds.size() * 201);
}
