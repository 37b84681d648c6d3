// Checksums, the 12-bit LZW codec, hex2bin and the two inflate backends.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "PackTestSupport.h"
#include "pack/Inflate.h"
#include "pack/checksum.h"
#include "pack/hex2bin.h"
#include "pack/lzw.h"

using namespace pack_test;

TEST(Checksum, KnownValuesAndIgnoredTails) {
    unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(checksum_B(abc, 3), 0x26u);
    EXPECT_EQ(checksum_W(abc, 3), 0x6261u);
    EXPECT_EQ(checksum_DW(abc, 3), 0u);
    EXPECT_EQ(checksum_W(abc, 1), 0u);

    unsigned char seven[] = {1, 0, 0, 0x80, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(checksum_DW(seven, 7), 0x80000001u);
    unsigned char wrap[] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0};
    EXPECT_EQ(checksum_DW(wrap, 8), 1u);
    unsigned char wrapW[] = {0xFF, 0xFF, 3, 0};
    EXPECT_EQ(checksum_W(wrapW, 4), 2u);
    EXPECT_EQ(checksum_B(wrapW, 4), 1u);
    EXPECT_EQ(checksum_DW(wrap, 0), 0u);
}

namespace {
Bytes encode(const Bytes& in) {
    Bytes out(size_t(lzw_max_encoded_size(long(in.size()))));
    long n = enLZW(out.data(), long(out.size()), const_cast<unsigned char*>(in.data()), long(in.size()));
    EXPECT_GE(n, 0);
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}
Bytes decode(const Bytes& in, size_t cap) {
    Bytes out(cap);
    long n = deLZW(out.data(), long(out.size()), const_cast<unsigned char*>(in.data()), long(in.size()));
    EXPECT_GE(n, 0);
    out.resize(size_t(n < 0 ? 0 : n));
    return out;
}
}  // namespace

TEST(Lzw, SingleByteIsOneCodeInTwoBytes) {
    unsigned char x = 0xA7;
    unsigned char out[4] = {0, 0x0C, 0, 0};
    EXPECT_EQ(enLZW(out, 4, &x, 1), 2);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x7C);  // low half: padding, left as the buffer held it
    unsigned char back[4] = {};
    EXPECT_EQ(deLZW(back, 4, out, 2), 1);
    EXPECT_EQ(back[0], 0xA7);
}

TEST(Lzw, CodesArePackedMostSignificantBitFirst) {
    // "aab": codes 0x061 ('a'), 0x061 ('a'), 0x062 ('b').
    Bytes in = toBytes("aab");
    Bytes coded = encode(in);
    EXPECT_EQ(toHex(coded), "0610610620");
    EXPECT_EQ(decode(coded, 16), in);
}

TEST(Lzw, RoundTripsIncludingKwKwKAndDictionaryRestarts) {
    std::mt19937 rng(7);
    Bytes random(200000);
    for (auto& b : random) b = static_cast<unsigned char>(rng() % 7 + 'a');  // repetitive: fills the dictionary
    Bytes noisy(50000);
    for (auto& b : noisy) b = static_cast<unsigned char>(rng());
    Bytes text;
    for (int i = 0; i < 3000; ++i) {
        std::string line = "entry " + std::to_string(i * 7919 % 1000) + " of the table\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    const Bytes cases[] = {Bytes(5000, 'z'), Bytes(70000, 0), random, noisy, text, toBytes("ab")};
    for (const auto& in : cases) {
        Bytes coded = encode(in);
        ASSERT_EQ(decode(coded, in.size() + 16), in) << in.size();
        EXPECT_GE(lzw_max_decoded_size(long(coded.size())), in.size());
    }
    // The decoded length, found without decoding, is the input's.
    for (const auto& in : cases) {
        Bytes coded = encode(in);
        EXPECT_EQ(lzw_decoded_length(coded.data(), long(coded.size())), static_cast<long long>(in.size())) << in.size();
    }
    // The noisy input needs more than 3840 codes: at least one restart.
    EXPECT_GT(encode(noisy).size() * 8 / 12, 3840u * 2);
}

// A stream across one dictionary restart, checked against an independent
// implementation of the format (12-bit codes, MSB first, fresh dictionary
// after code 4095 was handed out): 12,000 bytes of a 16-letter LCG text give
// 5,533 codes in 8,300 bytes with CRC-32 e564e37c.
TEST(Lzw, KnownStreamAcrossOneDictionaryRestart) {
    Bytes in;
    uint64_t x = 1;
    for (int i = 0; i < 12000; ++i) {
        x = (x * 1103515245u + 12345u) % (uint64_t(1) << 31);
        in.push_back(static_cast<unsigned char>('a' + (x >> 16) % 16));
    }
    Bytes coded = encode(in);
    ASSERT_EQ(coded.size(), 8300u);
    EXPECT_EQ(crc32(0, coded.data(), static_cast<uInt>(coded.size())), 0xe564e37cu);
    EXPECT_EQ(toHex(Bytes(coded.begin(), coded.begin() + 8)), "06706f06206c1040");
    EXPECT_EQ(toHex(Bytes(coded.end() - 8, coded.end())), "17b4c513d3032620");
    EXPECT_EQ(decode(coded, in.size() + 16), in);
}

TEST(Lzw, FailuresAndBounds) {
    unsigned char in[4] = {0x06, 0x10, 0x61, 0};
    unsigned char out[4] = {};
    EXPECT_EQ(enLZW(out, 4, in, 0), -1);
    EXPECT_EQ(deLZW(out, 4, in, 0), -1);

    Bytes big(3000, 'q');
    Bytes coded = encode(big);
    Bytes small(100, 0xEE);
    small.resize(120, 0xEE);
    EXPECT_EQ(deLZW(small.data(), 100, coded.data(), long(coded.size())), -1);
    EXPECT_EQ(Bytes(small.begin(), small.begin() + 100), Bytes(100, 'q'));  // exactly outCap bytes written
    EXPECT_EQ(small[100], 0xEE);

    Bytes tight(coded.size() - 1, 0);
    EXPECT_EQ(enLZW(tight.data(), long(tight.size()), big.data(), long(big.size())), -1);

    // Codes no encoder writes: a first code of 256 or more, a code above the
    // next free one.
    unsigned char firstTooBig[] = {0x10, 0x00};                // 0x100
    unsigned char aboveNext[] = {0x06, 0x11, 0x02};            // 'a', then 0x102 while 0x101 is next
    unsigned char kwkwk[] = {0x06, 0x11, 0x01};                // 'a', then 0x101 = "aa"
    unsigned char reserved[] = {0x06, 0x11, 0x00};             // 'a', then 256: a single byte 0
    EXPECT_EQ(deLZW(out, 4, firstTooBig, 2), -1);
    EXPECT_EQ(deLZW(out, 4, aboveNext, 3), -1);
    EXPECT_EQ(deLZW(out, 4, kwkwk, 3), 3);
    EXPECT_EQ(std::string(out, out + 3), "aaa");
    EXPECT_EQ(deLZW(out, 4, reserved, 3), 2);
    EXPECT_EQ(out[1], 0);
    unsigned char oneByte[] = {0x06};  // 8 bits: padding only
    EXPECT_EQ(deLZW(out, 4, oneByte, 1), 0);
    // The length walk refuses what the decoder refuses, and agrees on the rest.
    EXPECT_EQ(lzw_decoded_length(firstTooBig, 2), -1);
    EXPECT_EQ(lzw_decoded_length(aboveNext, 3), -1);
    EXPECT_EQ(lzw_decoded_length(kwkwk, 3), 3);
    EXPECT_EQ(lzw_decoded_length(reserved, 3), 2);
    EXPECT_EQ(lzw_decoded_length(oneByte, 1), 0);
    EXPECT_EQ(lzw_decoded_length(in, 0), -1);
}

TEST(Hex2Bin, PairsAndPartialDigits) {
    struct Case {
        std::string in;
        std::string hexOut;
    } cases[] = {{"4a6B7", "4a6b"}, {"", ""}, {"zz41", "0041"}, {"4z", "04"}, {"fF00", "ff00"}};
    for (auto& c : cases) {
        std::string text = c.in;
        std::string got = hex2bin(text);
        EXPECT_EQ(toHex(reinterpret_cast<const unsigned char*>(got.data()), got.size()), c.hexOut) << c.in;
    }
}

// zlib refuses a fixed-code block that uses the reserved length symbol 287;
// libdeflate reads it as 285 (length 258) and, the Adler-32 matching, gives
// the original bytes. The readers take libdeflate's answer.
TEST(Inflate, LibdeflateAlsoReadsReservedFixedCodeLengthSymbols) {
    const std::string plain = std::string(264, 0x19) + std::string("\x01\xfd\x00", 3);
    uLongf n = compressBound(uLong(plain.size()));
    Bytes stream(n);
    compress2(stream.data(), &n, reinterpret_cast<const Bytes::value_type*>(plain.data()), uLong(plain.size()), 2);
    stream.resize(n);
    ASSERT_EQ(toHex(stream), "785e93941c05a01060fccb0000a9271ac7");
    stream[5] ^= 0x02;  // symbol 285 becomes 287
    Bytes out(plain.size() + 10);
    size_t produced = 0;
    EXPECT_FALSE(pack::inflateWithZlib(out.data(), out.size(), stream.data(), stream.size(), &produced));
    ASSERT_TRUE(pack::inflateWithLibdeflate(out.data(), out.size(), stream.data(), stream.size(), &produced));
    EXPECT_EQ(std::string(out.begin(), out.begin() + long(produced)), plain);
}

TEST(Inflate, BothBackendsGiveTheSameResults) {
    auto packed = [](const std::string& s) {
        uLongf n = compressBound(uLong(s.size()));
        Bytes out(n);
        compress2(out.data(), &n, reinterpret_cast<const Bytes::value_type*>(s.data()), uLong(s.size()), 9);
        out.resize(n);
        return out;
    };
    const Bytes one = packed("x"), empty = packed(""), text = packed(std::string(300, 'q'));
    Bytes trailing = text;
    trailing.insert(trailing.end(), {1, 2, 3});
    const Bytes truncated(text.begin(), text.end() - 1);
    struct Case {
        const char* what;
        Bytes stream;
        size_t cap;
        bool ok;
        size_t produced;
    } cases[] = {
        {"no room for one byte", one, 0, false, 0}, {"empty stream, no room", empty, 0, true, 0},
        {"exact fit", text, 300, true, 300},        {"short room", text, 299, false, 0},
        {"trailing bytes ignored", trailing, 310, true, 300}, {"truncated", truncated, 310, false, 0},
    };
    using Fn = bool (*)(unsigned char*, size_t, const unsigned char*, size_t, size_t*);
    for (Fn inflate : {Fn(pack::inflateWithZlib), Fn(pack::inflateWithLibdeflate)}) {
        for (const auto& c : cases) {
            Bytes out(c.cap + 1);
            size_t produced = 0;
            EXPECT_EQ(inflate(out.data(), c.cap, c.stream.data(), c.stream.size(), &produced), c.ok) << c.what;
            if (c.ok) {
                EXPECT_EQ(produced, c.produced) << c.what;
            }
        }
    }
}
