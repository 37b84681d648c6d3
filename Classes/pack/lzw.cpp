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

// The encoder's initial entries 0..256, built at compile time (constant data:
// no thread can race on building it). Every (re)start copies them over the
// working table. The decoder needs none: codes up to 256 are their own byte.
template <class Entry>
struct InitialTable {
    Entry e[kFirstFree];
};

constexpr InitialTable<EncEntry> makeEncInitial() {
    InitialTable<EncEntry> t{};
    for (int i = 0; i < kFirstFree; ++i) t.e[i] = EncEntry{0, 0, std::uint8_t(i & 0xFF)};
    return t;
}

constexpr InitialTable<EncEntry> kEncInitial = makeEncInitial();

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
    // Every string is written contiguously, and the string of a new entry
    // (the previous string plus the first byte of the current one) is exactly
    // the output from the previous string's start up to and including the
    // current string's first byte. So an entry is a place in the output, and
    // decoding a code is one copy from earlier output.
    struct Span {
        long offset;
        long length;
    };
    Span dict[kCodes];
    int next = kFirstFree;
    int prev = -1;
    long prevStart = 0, prevLength = 0;
    long total = 0;

    // Whole codes only: 8 * inLen bits leave 0, 4 or 8 bits after the last
    // whole code, always fewer than the nine that would make a partial code
    // count, so the rest is padding.
    const long long bits = 8LL * inLen;
    for (long long pos = 0; pos + 12 <= bits; pos += 12) {
        const long byte = long(pos >> 3);
        const int code = (pos & 7) == 0 ? (in[byte] << 4 | in[byte + 1] >> 4) : ((in[byte] & 0x0F) << 8 | in[byte + 1]);

        if (prev < 0 && code > 255) return -1;               // a stream starts with a single byte
        if (prev >= 0 && next >= kCodes && code > 256) return -1;  // so does every restart
        if (code > next) return -1;                          // no encoder wrote it

        const long start = total;
        long length;
        if (code <= 256) {
            length = 1;
            if (total >= outCap) return -1;
            out[total] = std::uint8_t(code & 0xFF);
        } else if (code < next && dict[code].length <= 16 && outCap - total >= 16) {
            // Short strings (most of them): one 16-byte move. The bytes past
            // the string land inside the room and are overwritten next.
            length = dict[code].length;
            unsigned char chunk[16];
            std::memcpy(chunk, out + dict[code].offset, 16);
            std::memcpy(out + total, chunk, 16);
        } else if (code < next) {
            length = dict[code].length;
            long fits = outCap - total < length ? outCap - total : length;
            if (fits > 0) std::memcpy(out + total, out + dict[code].offset, size_t(fits));
            if (fits < length) return -1;
        } else {  // code == next: the previous string plus its own first byte
            length = prevLength + 1;
            long fits = outCap - total < length ? outCap - total : length;
            const long head = fits < prevLength ? fits : prevLength;
            if (head > 0) std::memcpy(out + total, out + prevStart, size_t(head));
            if (fits < length) return -1;
            out[total + prevLength] = out[prevStart];
        }
        total += length;

        if (prev >= 0) {
            if (next >= kCodes) {
                next = kFirstFree;
            } else {
                dict[next] = Span{prevStart, prevLength + 1};
                ++next;
            }
        }
        prev = code;
        prevStart = start;
        prevLength = length;
    }
    return total;
}

long long lzw_decoded_length(const unsigned char* in, long inLen) {
    if (inLen < 1) return -1;
    // deLZW's walk with string lengths in place of the strings.
    long long lengths[kCodes];
    int next = kFirstFree;
    int prev = -1;
    long long prevLength = 0, total = 0;
    const long long bits = 8LL * inLen;
    for (long long pos = 0; pos + 12 <= bits; pos += 12) {
        const long byte = long(pos >> 3);
        const int code = (pos & 7) == 0 ? (in[byte] << 4 | in[byte + 1] >> 4) : ((in[byte] & 0x0F) << 8 | in[byte + 1]);
        if (prev < 0 && code > 255) return -1;
        if (prev >= 0 && next >= kCodes && code > 256) return -1;
        if (code > next) return -1;
        const long long length = code <= 256 ? 1 : code < next ? lengths[code] : prevLength + 1;
        total += length;
        if (prev >= 0) {
            if (next >= kCodes) next = kFirstFree;
            else lengths[next++] = prevLength + 1;
        }
        prev = code;
        prevLength = length;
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
