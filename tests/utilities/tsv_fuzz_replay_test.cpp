// Replays the TSV reader's fuzz body in the normal test run: its seed inputs,
// tricky byte patterns, and a fixed stream of pseudo-random inputs. The body
// aborts on a broken invariant; an endless loop would hit the test time-out.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fuzz/utilities/TsvReaderFuzzInput.h"
#include "support/TestSupport.h"

namespace {

void run(const std::string& bytes) {
    varn_fuzz::runTsvReaderInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(TsvFuzzReplay, SeedCorpus) {
    std::string dir = std::string(VARN_SOURCE_DIR) + "/fuzz/utilities/corpus/tsv_reader/";
    const std::vector<std::string> seeds = varn_test::listFolder(dir);
    for (const std::string& name : seeds) run(varn_test::readFile(dir + name));
    EXPECT_GT(seeds.size(), 0u);
}

TEST(TsvFuzzReplay, EdgeInputs) {
    const std::vector<std::string> inputs = {
        "", std::string(1, '\0'), std::string(1000, '\0'), "\t", "\"", std::string(1000, '\t'),
        std::string(1001, '"') + "\t", std::string(1000, '\n'), "\r\n\r\n\r", "0x", "0x\t0x\t0x",
        "-\t+\t0xffffffffffffffffffff\t99999999999999999999999\t1e99999\tnan\tinf\t",
        "*\t*\t*\t*\t*\t*" + std::string(200, '*'),
    };
    for (const std::string& in : inputs) run(in);
}

TEST(TsvFuzzReplay, PseudoRandomInputs) {
    // Bytes drawn mostly from the ones the reader treats specially.
    const char alphabet[] = {'\t', '\t', '"', '\r', '\n', '\0', '#', '0', 'x', '1', '-', '.', 'e', 'a', '*', ' '};
    std::mt19937 rng(20251223);
    for (int i = 0; i < 3000; ++i) {
        size_t len = rng() % 200;
        std::string in(len, ' ');
        for (char& c : in) c = (rng() % 8) ? alphabet[rng() % sizeof alphabet] : static_cast<char>(rng());
        run(in);
    }
}
