#pragma once
// Bodies of the package fuzz targets, shared by the libFuzzer executables
// (fuzz preset) and the seed-and-mutation replay in tests/pack, which runs
// them under AddressSanitizer and UndefinedBehaviorSanitizer on every build.
// Any input: no crash, no access outside a buffer, no leak.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Settings.h"
#include "pack/AFile.h"
#include "pack/APkg.h"
#include "pack/Inflate.h"
#include "pack/hex2bin.h"
#include "pack/lzw.h"

namespace pack_fuzz {

// The development settings hold the keys the seed corpora were made with.
inline void loadKeys(const char* settingsPath) {
    static bool loaded = engine::Settings::instance().loadFile(settingsPath);
    (void)loaded;
}

inline void apkg(const std::uint8_t* data, size_t size) {
    APkg pkg;
    if (!pkg.LoadPackFromMemory(data, size, "fuzz.pkg")) return;
    std::vector<std::string> names;
    for (const auto& rec : pkg.GetIndex()) {
        names.push_back(rec.name);
        std::unique_ptr<unsigned char[]> out(pkg.LoadFileToBuffer(const_cast<FilePakIdxEx*>(&rec)));
    }
    for (const auto& n : names) {
        unsigned got = 0;
        std::unique_ptr<unsigned char[]> out(pkg.LoadFileToBuffer(n.c_str(), got));
        if (out && out[got] != 0) std::abort();  // contents must be followed by zeros
    }
}

inline void afle(const std::uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) return;
    unsigned got = 0;
    std::unique_ptr<unsigned char[]> a(AFile::DecryptBuffer(data, unsigned(size), got, std::string()));
    if (a && a[got] != 0) std::abort();
    // The last 8 bytes of a 12-byte key string are the key.
    std::unique_ptr<unsigned char[]> b(AFile::DecryptBuffer(data, unsigned(size), got, "0123varn-dev"));
}

inline void delzw(const std::uint8_t* data, size_t size) {
    if (size < 2) return;
    // The first two bytes choose the output capacity (0..65535).
    const long cap = long(data[0]) << 8 | data[1];
    std::unique_ptr<unsigned char[]> out(new unsigned char[size_t(cap) + 1]);
    std::vector<unsigned char> in(data + 2, data + size);
    long n = deLZW(out.get(), cap, in.empty() ? nullptr : in.data(), long(in.size()));
    if (n > cap) std::abort();
    if (n >= 0 && in.size() > 0 && (unsigned long long)n > lzw_max_decoded_size(long(in.size()))) std::abort();
    // Whatever decodes must encode and decode back to itself.
    if (n > 0) {
        std::vector<unsigned char> coded(static_cast<size_t>(lzw_max_encoded_size(n)));
        long m = enLZW(coded.data(), long(coded.size()), out.get(), n);
        if (m < 0) std::abort();
        std::vector<unsigned char> back(static_cast<size_t>(n));
        if (deLZW(back.data(), n, coded.data(), m) != n || std::memcmp(back.data(), out.get(), size_t(n)) != 0)
            std::abort();
    }
}

inline void hex(const std::uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (hex2bin(text).size() != size / 2) std::abort();
}

// The readers inflate with libdeflate on the promise that whatever zlib's
// uncompress accepts, libdeflate accepts with the same bytes and size. The
// reverse does not hold: libdeflate also takes the two length symbols that
// fixed-code blocks reserve (286, 287) as if they were 285, where zlib stops
// with "invalid literal/length code"; its output then still has to pass the
// stream's Adler-32. Bytes 0-1: the
// output room. Byte 2 odd: the rest after byte 3 is first compressed (level
// from byte 2) and byte 3 then flips one bit of the stream, so damaged real
// streams are reached as well as arbitrary bytes.
inline void inflateAgree(const std::uint8_t* data, size_t size) {
    if (size < 4) return;
    const size_t cap = size_t(data[0]) << 8 | data[1];
    std::vector<unsigned char> stream(data + 4, data + size);
    if (data[2] & 1) {
        uLongf n = compressBound(uLong(stream.size()));
        std::vector<unsigned char> packed(n);
        compress2(packed.data(), &n, stream.data(), uLong(stream.size()), (data[2] >> 1) % 10);
        packed.resize(n);
        if (data[3] && !packed.empty()) packed[(data[3] * 7u) % packed.size()] ^= std::uint8_t(1u << (data[3] % 8));
        stream.swap(packed);
    } else {
        stream.insert(stream.begin(), data + 2, data + 4);
    }
    std::vector<unsigned char> a(cap + 1, 0), b(cap + 1, 0);
    size_t na = 0, nb = 0;
    const unsigned char* in = stream.empty() ? a.data() : stream.data();
    bool okA = pack::inflateWithZlib(a.data(), cap, in, stream.size(), &na);
    bool okB = pack::inflateWithLibdeflate(b.data(), cap, in, stream.size(), &nb);
    if (okA && (!okB || na != nb || std::memcmp(a.data(), b.data(), na) != 0)) std::abort();
}

}  // namespace pack_fuzz
