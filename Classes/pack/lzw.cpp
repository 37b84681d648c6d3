#include "pack/lzw.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kFirstFree = 257;
constexpr int kCodes = 4096;

// Encoder entries: the string's last byte and the links of the child lists
// (0 = none; no child or sibling can be a single byte).
struct EncEntry {
    std::uint16_t child;
    std::uint16_t sibling;
    std::uint8_t ch;
};

// Decoder entries: the string is the prefix's string plus ch; its length lets
// the decoder write it backwards straight into the output.
struct DecEntry {
    std::uint16_t prefix;
    std::uint16_t length;
    std::uint8_t ch;
};

// Initial entries 0..256, built at compile time (constant data: no thread can
// race on building it). Every (re)start copies them over the working table.
template <class Entry>
struct InitialTable {
    Entry e[kFirstFree];
};

constexpr InitialTable<EncEntry> makeEncInitial() {
    InitialTable<EncEntry> t{};
    for (int i = 0; i < kFirstFree; ++i) t.e[i] = EncEntry{0, 0, std::uint8_t(i & 0xFF)};
    return t;
}

constexpr InitialTable<DecEntry> makeDecInitial() {
    InitialTable<DecEntry> t{};
    for (int i = 0; i < kFirstFree; ++i) t.e[i] = DecEntry{0, 1, std::uint8_t(i & 0xFF)};
    return t;
}

constexpr InitialTable<EncEntry> kEncInitial = makeEncInitial();
constexpr InitialTable<DecEntry> kDecInitial = makeDecInitial();

}  // namespace

long enLZW(unsigned char* out, long outCap, unsigned char* in, long inLen) {
    if (inLen <= 0) return -1;
    EncEntry dict[kCodes];
    std::memcpy(dict, kEncInitial.e, sizeof kEncInitial.e);
    int next = kFirstFree;
    int w = in[0];
    long j = 0;        // bytes completed
    bool half = false;  // true: the next code starts in the low half of out[j]

    for (long i = 1; i <= inLen; ++i) {
        int c = i < inLen ? in[i] : 256;  // 256 matches no entry: flushes w
        if (c < 256) {
            int e = dict[w].child;
            while (e && dict[e].ch != c) e = dict[e].sibling;
            if (e) {
                w = e;
                continue;
            }
        }
        // Emit w; stop as soon as a bit would land in out[outCap].
        if (!half) {
            if (j >= outCap) return -1;
            out[j] = std::uint8_t(w >> 4);
            if (j + 1 >= outCap) return -1;
            out[j + 1] = std::uint8_t((out[j + 1] & 0x0F) | ((w & 0x0F) << 4));
            j += 1;
            half = true;
        } else {
            if (j >= outCap) return -1;
            out[j] = std::uint8_t((out[j] & 0xF0) | (w >> 8));
            if (j + 1 >= outCap) return -1;
            out[j + 1] = std::uint8_t(w & 0xFF);
            j += 2;
            half = false;
        }
        if (c == 256) break;
        if (next >= kCodes) {
            std::memcpy(dict, kEncInitial.e, sizeof kEncInitial.e);
            next = kFirstFree;
        } else {
            dict[next] = EncEntry{0, dict[w].child, std::uint8_t(c)};
            dict[w].child = std::uint16_t(next);
            ++next;
        }
        w = c;
    }
    return half ? j + 1 : j;
}

long deLZW(unsigned char* out, long outCap, unsigned char* in, long inLen) {
    if (inLen < 1) return -1;
    DecEntry dict[kCodes];
    std::memcpy(dict, kDecInitial.e, sizeof kDecInitial.e);
    int next = kFirstFree;
    int prev = -1;
    std::uint8_t prevFirst = 0;
    long total = 0;

    // Whole codes only: 8 * inLen bits leave 0, 4 or 8 bits after the last
    // whole code, always fewer than the nine that would make a partial code
    // count, so the rest is padding.
    const long long bits = 8LL * inLen;
    for (long long pos = 0; pos + 12 <= bits; pos += 12) {
        long byte = long(pos >> 3);
        int code = (pos & 7) == 0 ? (in[byte] << 4 | in[byte + 1] >> 4)
                                  : ((in[byte] & 0x0F) << 8 | in[byte + 1]);

        int length;
        std::uint8_t first;
        if (prev < 0) {
            if (code > 255) return -1;  // a stream starts with a single byte
            length = 1;
            first = std::uint8_t(code);
        } else if (next >= kCodes && code > 255) {
            return -1;  // the code after a full dictionary is a single byte in every stream
        } else if (code < next) {
            length = dict[code].length;
            first = 0;  // found while writing
        } else if (code == next) {
            length = dict[prev].length + 1;  // previous string + its first byte
            first = prevFirst;
        } else {
            return -1;  // above the next free code: no encoder wrote it
        }

        // Write the string backwards from its last byte; bytes that would fall
        // at or past out[outCap] are skipped and the call then fails, having
        // written exactly outCap bytes.
        long end = total + length;
        int e = code;
        long at = end - 1;
        if (code == next) {
            if (at < outCap) out[at] = prevFirst;
            --at;
            e = prev;
        }
        for (; at >= total; --at) {
            if (at < outCap) out[at] = dict[e].ch;
            first = dict[e].ch;
            e = dict[e].prefix;
        }
        if (code == next) first = prevFirst;
        total = end;
        if (total > outCap) return -1;

        if (prev >= 0) {
            if (next >= kCodes) {
                std::memcpy(dict, kDecInitial.e, sizeof kDecInitial.e);
                next = kFirstFree;
            } else {
                dict[next] = DecEntry{std::uint16_t(prev), std::uint16_t(dict[prev].length + 1), first};
                ++next;
            }
        }
        prev = code;
        prevFirst = first;
    }
    return total;
}

unsigned long long lzw_max_decoded_size(long inLen) {
    if (inLen <= 0) return 0;
    const unsigned long long codes = (8ULL * (unsigned long long)inLen) / 12;
    // The k-th code of a generation names at most k bytes; a generation has
    // at most 3841 codes.
    const unsigned long long gen = kCodes - kFirstFree + 2;
    if (codes <= gen) return codes * (codes + 1) / 2;
    return gen * (gen + 1) / 2 + (codes - gen) * gen;
}

long lzw_max_encoded_size(long inLen) { return inLen <= 0 ? 0 : (inLen * 3 + 1) / 2 + 1; }
