// The fuzz targets' bodies over their seed corpora and deterministic
// mutations of them, under this build's sanitizers: every build checks that
// broken archives, protected files, LZW and zlib streams are handled inside
// their buffers (the fuzz preset searches much further).
#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "PackTestSupport.h"
#include "fuzz/pack/PackFuzzTargets.h"
#include "pack/PackFormat.h"
#include "pack/checksum.h"
#include "support/TestSupport.h"

using namespace pack_test;

namespace {

// The tests at the end each name a corpus folder and a target body. The replay helper loads every
// seed of that folder, runs the body over the seed as it stands and then over a set number of
// mutated copies. All choices are drawn from one generator that starts from a fixed value, so the
// same corpus in the same order gives the same inputs again. Whatever a body returns is dropped,
// so a wrong step has to show inside the body or through a sanitizer.
std::vector<Bytes> seeds(const std::string& target) {
    std::string dir = std::string(VARN_SOURCE_DIR) + "/fuzz/pack/corpus/" + target + "/";
    std::vector<Bytes> out;
    for (const std::string& name : varn_test::listFolder(dir)) {
        std::string s = varn_test::readFile(dir + name);
        out.emplace_back(s.begin(), s.end());
    }
    return out;
}

// Edges for 32-bit fields: 44 is the archive header's size, and the values near the top wrap once
// a small offset is added, as 0xFFFFFFF0 + 44 gives 28.
const std::uint32_t kInteresting[] = {0, 1, 7, 8, 31, 32, 33, 44, 255, 256, 4095, 4096, 0x7FFFFFFF, 0x80000000u,
                                      0xFFFFFFF0u, 0xFFFFFFF7u, 0xFFFFFFFFu};

// One to four steps, each on the result of the one before. Once a step has emptied the buffer,
// only the insertion can change it.
Bytes mutate(const Bytes& seed, std::mt19937& rng) {
    Bytes b = seed;
    int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 5) {
            case 0:
                if (!b.empty()) b[rng() % b.size()] ^= static_cast<unsigned char>(1u << (rng() % 8));
                break;
            case 1:
                // The new length is at most one less than the old, so this cuts at least one byte
                // and may cut them all.
                if (!b.empty()) b.resize(rng() % b.size());
                break;
            case 2:
                b.insert(b.begin() + long(b.empty() ? 0 : rng() % b.size()), static_cast<unsigned char>(rng()));
                break;
            case 3:
                // The write takes four bytes, so the last start is size - 4. With exactly four
                // bytes the remainder by 1 leaves only offset 0.
                if (b.size() >= 4)
                    pack::writeLE32(&b[rng() % (b.size() - 3)], kInteresting[rng() % std::size(kInteresting)]);
                break;
            default:
                if (!b.empty()) b[rng() % b.size()] = static_cast<unsigned char>(rng());
        }
    }
    return b;
}

// Archive headers with chosen field values and a right checksum, so the
// mutations reach the index and the records behind the checksum.
Bytes mutateArchiveHeader(const Bytes& seed, std::mt19937& rng) {
    Bytes b = seed;
    if (b.size() < 44) return b;
    // Bytes 4 to 35 are enciphered and include the checksum, so they are opened before a field can
    // be set.
    pack::decipherWholeBlocks(b.data() + 4, 32, packageKey(), b.data() + 36);
    size_t field = 8 + 4 * (rng() % 4);
    // The second choice stays below size + 64, which puts offsets and lengths close to the end of
    // the file on either side.
    std::uint32_t v = rng() % 2 ? kInteresting[rng() % std::size(kInteresting)] : std::uint32_t(rng() % (b.size() + 64));
    pack::writeLE32(b.data() + field, v);
    // The sum covers bytes 8 to 43, so it is taken after the field is written and before the block
    // is enciphered again.
    pack::writeLE32(b.data() + 4, checksum_DW(b.data() + 8, 36));
    pack::encipherWholeBlocks(b.data() + 4, 32, packageKey(), b.data() + 36);
    if (rng() % 2) b = mutate(b, rng);
    return b;
}

template <class Body, class Mutator>
void replay(const char* target, Body body, Mutator mutator, int perSeed) {
    auto corpus = seeds(target);
    // An empty or missing folder would otherwise pass without having run anything.
    ASSERT_FALSE(corpus.empty()) << target;
    std::mt19937 rng(2024);
    varn_test::LogCapture quiet;
    for (const auto& seed : corpus) {
        body(seed.data(), seed.size());
        for (int i = 0; i < perSeed; ++i) {
            Bytes m = mutator(seed, rng);
            body(m.data(), m.size());
        }
    }
}

}  // namespace

TEST(FuzzReplay, Archives) {
    packageKey();
    replay("apkg", pack_fuzz::apkg, mutate, 1500);
    replay("apkg", pack_fuzz::apkg, mutateArchiveHeader, 1500);
}

TEST(FuzzReplay, ProtectedFiles) {
    afileKey();
    replay("afle", pack_fuzz::afle, mutate, 2000);
}

TEST(FuzzReplay, LzwStreams) { replay("delzw", pack_fuzz::delzw, mutate, 3000); }

TEST(FuzzReplay, HexText) { replay("hex", pack_fuzz::hex, mutate, 500); }

TEST(FuzzReplay, ZlibAndLibdeflateAgree) { replay("inflate", pack_fuzz::inflateAgree, mutate, 3000); }
