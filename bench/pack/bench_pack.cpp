// Package code against its peers, side by side in one run; the ratios at the
// end are what to read (above 1: ours is faster).
//   DES-CBC deciphering of 16 MiB: ours vs OpenSSL's DES_ncbc_encrypt
//   inflating package files: libdeflate vs zlib's uncompress
//   deLZW vs zlib inflate of the same data
//   1,000 small files: out of data.pkg through the package manager vs plain
//   files through the file utilities
#include <benchmark/benchmark.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>
#include <zlib.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"
#include "content/pack/APkgWriter.h"
#include "pack/APkg.h"
#include "pack/CAPackageManager.h"
#include "pack/Inflate.h"
#include "pack/PackKeys.h"
#include "pack/des.h"
#include "pack/lzw.h"
#include "support/TimingReporter.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Package-like content: script text, a data table and an already compressed
// image-like tail.
Bytes packageLikeData(size_t size, unsigned seed) {
    // The generator depends on the seed alone, so a run can rebuild the same content and both
    // peers of a comparison work on equal data.
    std::mt19937 rng(seed);
    static const char* words[] = {"local", "function", "end", "return", "self", "node", "sprite", "action",
                                  "if", "then", "else", "for", "in", "pairs", "nil", "true", "false", "="};
    std::string s;
    // Text fills three quarters of the size. The last line may run past that mark, and for a very
    // small size even past the whole size, which the final resize cuts off.
    while (s.size() < size * 3 / 4) {
        // Each line has 3 to 8 words, and about one word in five gets a numeric suffix, such as
        // "node_42".
        for (int w = 0, n = 3 + int(rng() % 6); w < n; ++w) {
            s += words[rng() % (sizeof words / sizeof *words)];
            s += (rng() % 5) ? " " : "_" + std::to_string(rng() % 100) + " ";
        }
        // About one line in three ends in two tab-separated numbers, like a row of a data table.
        s += (rng() % 3) ? "\n" : "\t" + std::to_string(rng() % 10000) + "\t" + std::to_string(rng() % 500) + "\n";
    }
    Bytes out(s.begin(), s.end());
    while (out.size() < size) out.push_back(static_cast<unsigned char>(rng()));
    out.resize(size);
    return out;
}

Bytes zlibCompress(const Bytes& in) {
    // compressBound gives the worst-case size, so compress2 cannot run out of room. `n` goes in as
    // the capacity and comes back as the length actually written, to which the buffer is then cut.
    uLongf n = compressBound(uLong(in.size()));
    Bytes out(n);
    compress2(out.data(), &n, in.data(), uLong(in.size()), Z_BEST_COMPRESSION);
    out.resize(n);
    return out;
}

const unsigned char kKey[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
const unsigned char kIv[8] = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};
// 16,777,216 bytes, a multiple of the 8-byte DES block, so no padding is needed.
constexpr size_t kCipherBytes = 16u << 20;

void BM_DesCbcDecrypt_Ours(benchmark::State& state) {
    Bytes data(kCipherBytes, 0x5A);
    char key[8], iv[8];
    std::memcpy(key, kKey, 8);
    std::memcpy(iv, kIv, 8);
    for (auto _ : state) {
        // Works in place, so each iteration deciphers the output of the one before. The work in
        // DES does not depend on the values, so the timing stays comparable.
        cbc_crypt(key, reinterpret_cast<char*>(data.data()), unsigned(data.size()), kDesDecrypt, iv);
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_DesCbcDecrypt_OpenSSL(benchmark::State& state) {
    Bytes data(kCipherBytes, 0x5A), out(kCipherBytes);
    DES_key_schedule ks;
    DES_cblock key;
    std::memcpy(key, kKey, 8);
    // Sets the key without the parity and weak-key checks. The schedule is built once, outside the
    // timed loop, whereas the call on our side is handed the raw key each time; over 16 MiB that
    // hardly counts.
    DES_set_key_unchecked(&key, &ks);
    for (auto _ : state) {
        // DES_ncbc_encrypt overwrites the iv with the last cipher block, so each iteration starts
        // from a fresh copy.
        DES_cblock iv;
        std::memcpy(iv, kIv, 8);
        DES_ncbc_encrypt(data.data(), out.data(), long(data.size()), &ks, &iv, DES_DECRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// Holds 64 files and their zlib streams, with `plain[i]` and `packed[i]` belonging together.
// `total` counts the unpacked bytes, from which the throughput is worked out.
struct InflateCase {
    std::vector<Bytes> plain, packed;
    size_t total = 0;
    InflateCase() {
        // Sizes grow by 1,500 bytes from 4,096 to 98,596, so the last file is the largest;
        // inflateAll relies on that for its buffer.
        for (unsigned i = 0; i < 64; ++i) {
            plain.push_back(packageLikeData(4096 + i * 1500, i));
            packed.push_back(zlibCompress(plain.back()));
            total += plain.back().size();
        }
    }
};
const InflateCase& inflateCase() {
    // Built on the first call, which inflateAll makes before its loop, and then shared by both
    // inflate benchmarks.
    static InflateCase c;
    return c;
}

// The decoder is a template argument, so both peers run the very same loop. A decoder must return
// false on failure and store the length it produced through the last pointer.
template <bool (*Inflate)(unsigned char*, size_t, const unsigned char*, size_t, size_t*)>
void inflateAll(benchmark::State& state) {
    const auto& c = inflateCase();
    // One buffer serves all the files: the largest size plus 16 covers the capacity of size plus
    // 10 that is passed for each of them.
    Bytes out(c.plain.back().size() + 16);
    for (auto _ : state) {
        for (size_t i = 0; i < c.packed.size(); ++i) {
            size_t produced = 0;
            if (!Inflate(out.data(), c.plain[i].size() + 10, c.packed[i].data(), c.packed[i].size(), &produced))
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.total));
}
void BM_Inflate_Libdeflate(benchmark::State& s) { inflateAll<pack::inflateWithLibdeflate>(s); }
void BM_Inflate_Zlib(benchmark::State& s) { inflateAll<pack::inflateWithZlib>(s); }

// The same text packed twice, once with enLZW and once with zlib, so that both decoders produce
// identical output. `plain` has to be complete before the other two are made from it.
struct LzwCase {
    Bytes plain, lzw, zlib;
    LzwCase() : plain(packageLikeData(1u << 20, 99)) {
        plain.resize(plain.size() * 3 / 4);  // the text part: what indexes look like
        // Sized for the worst case first; enLZW then returns the length it wrote and the next line
        // cuts the buffer to it.
        lzw.resize(size_t(lzw_max_encoded_size(long(plain.size()))));
        lzw.resize(size_t(enLZW(lzw.data(), long(lzw.size()), plain.data(), long(plain.size()))));
        zlib = zlibCompress(plain);
    }
};
const LzwCase& lzwCase() {
    static LzwCase c;
    return c;
}

void BM_Decode_DeLZW(benchmark::State& state) {
    const auto& c = lzwCase();
    Bytes out(c.plain.size());
    for (auto _ : state) {
        // The const_cast is there because deLZW takes a non-const input pointer. The stream is
        // shared by all iterations, so it has to stay unchanged.
        long n = deLZW(out.data(), long(out.size()), const_cast<unsigned char*>(c.lzw.data()), long(c.lzw.size()));
        // Success means that exactly the original length came back; the contents are not compared.
        if (n != long(c.plain.size())) state.SkipWithError("deLZW failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.plain.size()));
}

void BM_Decode_ZlibInflate(benchmark::State& state) {
    const auto& c = lzwCase();
    Bytes out(c.plain.size());
    for (auto _ : state) {
        size_t produced = 0;
        if (!pack::inflateWithZlib(out.data(), out.size(), c.zlib.data(), c.zlib.size(), &produced))
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.plain.size()));
}

// 1,000 typical small files, once as data.pkg and once as plain files.
struct SmallFiles {
    std::string dir;
    std::vector<std::string> names;
    std::vector<Bytes> plain, zlibStreams;  // the same files in memory, for the inflate-only floor
    size_t total = 0;
    // Runs on first use, which must come after main has loaded the settings, because the package
    // key is read from them.
    SmallFiles() {
        char pattern[] = "/tmp/varn-bench-pack-XXXXXX";
        dir = std::string(mkdtemp(pattern)) + "/";
        unsigned char key[8];
        pack::keyFromSettings(pack::kPackageKeySetting, key);
        APkgWriter writer(key);
        for (int i = 0; i < 1000; ++i) {
            // Spreads the files over 20 folders of 50 each: file 37 becomes res/17/file37.lua.
            std::string name = "res/" + std::to_string(i % 20) + "/file" + std::to_string(i) + ".lua";
            // Sizes lie between 512 and 6,511 bytes; file 200 gets 512 + 7400 % 6000 = 1,912.
            Bytes data = packageLikeData(512 + size_t(i * 37 % 6000), unsigned(i));
            engine::FileUtils::createDirectory(dir + "plain/res/" + std::to_string(i % 20));
            engine::FileUtils::writeFileAtomically(dir + "plain/" + name, data.data(), data.size());
            writer.AddFile(name, data.data(), data.size());
            names.push_back(name);
            total += data.size();
            zlibStreams.push_back(zlibCompress(data));
            // The move empties `data`, so it comes after the writer, the plain file, the total and
            // the compressor have used it.
            plain.push_back(std::move(data));
        }
        Bytes archive;
        writer.Finish(archive);
        engine::FileUtils::writeFileAtomically(dir + "data.pkg", archive.data(), archive.size());
        // The archive is already on disk and the search path points to its folder before the
        // package manager is first asked for.
        engine::FileUtils::instance().setSearchPaths({dir});
        CAPackageManager::sharedAPackageManager();
    }
    ~SmallFiles() {
        // The manager goes before the folder it reads from. This runs at program exit, after main
        // has already called Release, so Release has to bear a second call.
        CAPackageManager::Release();
        engine::FileUtils::removeDirectory(dir);
    }
};
SmallFiles& smallFiles() {
    static SmallFiles f;
    return f;
}

void BM_SmallFiles_PackageManager(benchmark::State& state) {
    auto& f = smallFiles();
    CAPackageManager* m = CAPackageManager::sharedAPackageManager();
    for (auto _ : state) {
        for (const auto& n : f.names) {
            unsigned long size = 0;
            // The caller owns the returned buffer and frees it with delete[], as the array form of
            // unique_ptr does. Allocating and freeing are thus part of the time, as in the
            // plain-file loop.
            std::unique_ptr<unsigned char[]> data(m->_GetFileData(n.c_str(), size));
            if (!data) state.SkipWithError("package read failed");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.total));
}

void BM_SmallFiles_PlainFiles(benchmark::State& state) {
    auto& f = smallFiles();
    auto& files = engine::FileUtils::instance();
    for (auto _ : state) {
        for (const auto& n : f.names) {
            size_t size = 0;
            // Reads the same names in the same order by full path, so both loops deliver the same
            // number of bytes.
            std::unique_ptr<unsigned char[]> data(files.getFileDataFromDisk(f.dir + "plain/" + n, "rb", &size));
            if (!data) state.SkipWithError("plain read failed");
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.total));
}

// The floor of a package read without deciphering: inflating the same
// files' streams from memory into fresh buffers.
void BM_SmallFiles_InflateOnly(benchmark::State& state) {
    auto& f = smallFiles();
    for (auto _ : state) {
        for (size_t i = 0; i < f.plain.size(); ++i) {
            // A new buffer for each file, to match the other two loops, which also get one per
            // read. It is 10 bytes larger than the capacity passed to the inflater.
            std::unique_ptr<unsigned char[]> out(new unsigned char[f.plain[i].size() + 20]);
            size_t produced = 0;
            if (!pack::inflateStream(out.get(), f.plain[i].size() + 10, f.zlibStreams[i].data(),
                                     f.zlibStreams[i].size(), &produced))
                state.SkipWithError("inflate failed");
            benchmark::DoNotOptimize(out.get());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.total));
}

// Opening an archive of 10,000 entries; the heap it holds while open, per
// entry (the archive's own bytes count when they are held on the heap).
struct LargeArchive {
    std::string path;
    static constexpr int kEntries = 10000;
    LargeArchive() {
        char pattern[] = "/tmp/varn-bench-pack-large-XXXXXX";
        std::string dir = std::string(mkdtemp(pattern)) + "/";
        unsigned char key[8];
        pack::keyFromSettings(pack::kPackageKeySetting, key);
        APkgWriter writer(key);
        for (int i = 0; i < kEntries; ++i) {
            // 100 entries to a folder: entry 1234 is res/ui/panel_12/item_1234.png.
            std::string name = "res/ui/panel_" + std::to_string(i / 100) + "/item_" + std::to_string(i) + ".png";
            // Contents of only 64 to 263 bytes keep the archive small, so that the number of
            // entries weighs most.
            Bytes data = packageLikeData(64 + size_t(i % 200), unsigned(i));
            writer.AddFile(name, data.data(), data.size());
        }
        Bytes archive;
        writer.Finish(archive);
        path = dir + "large.pkg";
        engine::FileUtils::writeFileAtomically(path, archive.data(), archive.size());
    }
};
LargeArchive& largeArchive() {
    static LargeArchive a;
    return a;
}

void BM_OpenLargeArchive(benchmark::State& state) {
    auto& a = largeArchive();
    size_t heapHeld = 0;
    for (auto _ : state) {
        // uordblks is the number of heap bytes in use. It is read before the package object is
        // made and again while it is still open, so the difference covers the object and what it
        // holds.
        size_t before = mallinfo2().uordblks;
        auto pkg = std::make_unique<APkg>();
        // The index is looked at only if loading succeeded, and it must list every entry.
        if (!pkg->LoadPack(a.path.c_str(), "rb") || pkg->GetIndex().size() != size_t(LargeArchive::kEntries))
            state.SkipWithError("open failed");
        heapHeld = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(pkg.get());
    }
    // Taken from the last iteration: 1,000,000 bytes held would show as 100 per entry.
    state.counters["heap_bytes_per_entry"] = double(heapHeld) / LargeArchive::kEntries;
}

BENCHMARK(BM_DesCbcDecrypt_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DesCbcDecrypt_OpenSSL)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate_Libdeflate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Inflate_Zlib)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode_DeLZW)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode_ZlibInflate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallFiles_PackageManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFiles_PlainFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFiles_InflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLargeArchive)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's processor time per iteration for the ratios (less
// disturbed than wall time on a busy machine).

}  // namespace

int main(int argc, char** argv) {
    engine::setLogQuiet(true);
    // Must come before the benchmarks run, since the archives are enciphered with a key taken from
    // these settings.
    engine::Settings::instance().loadFile(VARN_DEV_SETTINGS);
    benchmark::Initialize(&argc, argv);
    varn_bench::TimingReporter reporter(varn_bench::TimingReporter::Clock::Cpu);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Swaps the two names, because printRatio divides the first time by the second. With the peer
    // at 30 ms and ours at 20 ms it prints 1.5, so higher is better here.
    auto ratio = [&](const char* label, const char* ours, const char* peer) { reporter.printRatio(label, peer, ours); };
    std::printf("\nSpeed ratios (peer CPU time / our CPU time; above 1 means ours is faster)\n");
    ratio("DES-CBC decipher 16 MiB, ours vs OpenSSL", "BM_DesCbcDecrypt_Ours", "BM_DesCbcDecrypt_OpenSSL");
    ratio("inflate package files, libdeflate vs zlib", "BM_Inflate_Libdeflate", "BM_Inflate_Zlib");
    ratio("deLZW vs zlib inflate, same data", "BM_Decode_DeLZW", "BM_Decode_ZlibInflate");
    ratio("1,000 small files, data.pkg vs plain files", "BM_SmallFiles_PackageManager", "BM_SmallFiles_PlainFiles");
    ratio("1,000 small files, inflating alone vs plain files (the floor without deciphering)",
          "BM_SmallFiles_InflateOnly", "BM_SmallFiles_PlainFiles");
    // Lets go of the package manager while main is still running, ahead of the destructors of the
    // static test data.
    CAPackageManager::Release();
    return 0;
}
