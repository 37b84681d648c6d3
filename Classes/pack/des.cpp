// DES as in FIPS 46-3, worked through precomputed tables:
// - the initial and final permutations take one table look-up per byte
//   (the permutation moves the bits of every byte in the same pattern, so one
//   256-entry table per half and a shift by the byte's position do);
// - each S-box is merged with the permutation P into a 64-entry table.
// Both halves are kept rotated left by one bit during the rounds: then the
// expansion E is a rotation by four bits and six-bit masks, and the key
// schedule's layout (groups 1, 3, 5, 7 in one word, 2, 4, 6, 8 in the other)
// lines up with the rotated half byte by byte.
#include "pack/des.h"

#include <cstring>

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

// The standard's tables, bits numbered from 1 at the most significant bit.
constexpr u8 kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                        62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                        57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                        61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr u8 kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                       2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr u8 kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                         10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                         63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                         14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr u8 kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                         23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                         41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                         44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr u8 kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr u8 kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2, 11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3, 13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1, 5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0, 14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7, 8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3,  8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5, 10, 6,  1,  13, 0,  11, 7, 4, 9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2, 3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

constexpr u32 rotl(u32 x, int n) { return (x << n) | (x >> (32 - n)); }
constexpr u32 rotr(u32 x, int n) { return (x >> n) | (x << (32 - n)); }

struct Tables {
    u32 ipL[256];    // initial permutation, left half, of a byte at position 0
    u32 ipR[256];    // ... right half
    u64 fpL[256];    // final permutation of the top byte of the left half
    u64 fpR[256];    // ... of the top byte of the right half
    u32 sp[8][64];   // S-box j then P, rotated left by one
};

constexpr Tables makeTables() {
    Tables t{};
    for (int v = 0; v < 256; ++v) {
        u32 l = 0, r = 0;
        for (int k = 0; k < 64; ++k) {
            int src = kIP[k];
            if (src > 8 || !((v >> (8 - src)) & 1)) continue;
            if (k < 32) l |= 1u << (31 - k);
            else r |= 1u << (63 - k);
        }
        t.ipL[v] = l;
        t.ipR[v] = r;
        // Bit c of the top byte of a half (c = 0 most significant) returns to
        // byte 7 - c of the block: bit value 0x40 for the left half, 0x80 for
        // the right; the other three bytes of a half land two bits lower each.
        u64 f = 0;
        for (int c = 0; c < 8; ++c)
            if ((v >> (7 - c)) & 1) f |= u64(1) << (8 * c + 6);
        t.fpL[v] = f;
        t.fpR[v] = f << 1;
    }
    for (int j = 0; j < 8; ++j) {
        for (int x = 0; x < 64; ++x) {
            int row = ((x >> 4) & 2) | (x & 1);
            int col = (x >> 1) & 15;
            u32 in = u32(kS[j][row * 16 + col]) << (28 - 4 * j);
            u32 out = 0;
            for (int k = 0; k < 32; ++k)
                if ((in >> (32 - kP[k])) & 1) out |= 1u << (31 - k);
            t.sp[j][x] = rotl(out, 1);
        }
    }
    return t;
}

constexpr Tables kT = makeTables();

inline void initialPermutation(const u8* b, u32& l, u32& r) {
    const auto& T = kT;
    l = T.ipL[b[0]] | T.ipL[b[1]] << 1 | T.ipL[b[2]] << 2 | T.ipL[b[3]] << 3 | T.ipL[b[4]] << 4 |
        T.ipL[b[5]] << 5 | T.ipL[b[6]] << 6 | T.ipL[b[7]] << 7;
    r = T.ipR[b[0]] | T.ipR[b[1]] << 1 | T.ipR[b[2]] << 2 | T.ipR[b[3]] << 3 | T.ipR[b[4]] << 4 |
        T.ipR[b[5]] << 5 | T.ipR[b[6]] << 6 | T.ipR[b[7]] << 7;
    l = rotl(l, 1);
    r = rotl(r, 1);
}

// l, r: L16 and R16 (rotated); the output is the final permutation of R16 L16.
inline void finalPermutation(u32 l, u32 r, u8* out) {
    const auto& T = kT;
    u32 hi = rotr(r, 1), lo = rotr(l, 1);
    u64 o = (T.fpL[hi >> 24] | T.fpR[lo >> 24]) | (T.fpL[(hi >> 16) & 255] | T.fpR[(lo >> 16) & 255]) >> 2 |
            (T.fpL[(hi >> 8) & 255] | T.fpR[(lo >> 8) & 255]) >> 4 | (T.fpL[hi & 255] | T.fpR[lo & 255]) >> 6;
    for (int i = 0; i < 8; ++i) out[i] = u8(o >> (56 - 8 * i));
}

inline u32 feistel(u32 r, const u32* k) {
    const auto& S = kT.sp;
    u32 w = rotr(r, 4) ^ k[0];
    u32 f = S[0][(w >> 24) & 63] | S[2][(w >> 16) & 63] | S[4][(w >> 8) & 63] | S[6][w & 63];
    w = r ^ k[1];
    f |= S[1][(w >> 24) & 63] | S[3][(w >> 16) & 63] | S[5][(w >> 8) & 63] | S[7][w & 63];
    return f;
}

// N blocks side by side: independent blocks (ECB, CBC deciphering) keep more
// of the processor busy than one block's chain of rounds can.
template <int N>
inline void cryptBlocks(u8* p, const u32 (*ks)[2], bool decrypt) {
    u32 l[N], r[N];
    for (int n = 0; n < N; ++n) initialPermutation(p + 8 * n, l[n], r[n]);
    if (!decrypt) {
        for (int round = 0; round < 16; round += 2) {
            for (int n = 0; n < N; ++n) {
                l[n] ^= feistel(r[n], ks[round]);
                r[n] ^= feistel(l[n], ks[round + 1]);
            }
        }
    } else {
        for (int round = 15; round > 0; round -= 2) {
            for (int n = 0; n < N; ++n) {
                l[n] ^= feistel(r[n], ks[round]);
                r[n] ^= feistel(l[n], ks[round - 1]);
            }
        }
    }
    for (int n = 0; n < N; ++n) finalPermutation(l[n], r[n], p + 8 * n);
}

// Independent blocks processed side by side.
constexpr int kLanes = 3;  // measured best on x86-64: more lanes run out of registers

inline void xorBlock(u8* dst, const u8* src) {
    for (int i = 0; i < 8; ++i) dst[i] ^= src[i];
}

u64 roundedBlocks(unsigned len) { return (u64(len) + 7) / 8; }

int modeResult(unsigned mode) { return (mode & kDesHardware) ? 0 : 1; }

}  // namespace

void des_key_schedule(const char* key, std::uint32_t (*ks)[2]) {
    u64 k = 0;
    for (int i = 0; i < 8; ++i) k = (k << 8) | u8(key[i]);
    u32 c = 0, d = 0;
    for (int i = 0; i < 28; ++i) {
        c |= u32((k >> (64 - kPC1[i])) & 1) << (27 - i);
        d |= u32((k >> (64 - kPC1[28 + i])) & 1) << (27 - i);
    }
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            c = ((c << 1) | (c >> 27)) & 0xFFFFFFFu;
            d = ((d << 1) | (d >> 27)) & 0xFFFFFFFu;
        }
        u64 cd = (u64(c) << 28) | d;
        u32 g[8] = {};
        for (int m = 0; m < 48; ++m) g[m / 6] |= u32((cd >> (56 - kPC2[m])) & 1) << (5 - m % 6);
        ks[round][0] = g[0] << 24 | g[2] << 16 | g[4] << 8 | g[6];
        ks[round][1] = g[1] << 24 | g[3] << 16 | g[5] << 8 | g[7];
    }
}

void des_crypt(char* block, std::uint32_t (*keys)[2], int decrypt) {
    cryptBlocks<1>(reinterpret_cast<u8*>(block), keys, decrypt != 0);
}

int ecb_crypt(char* key, char* buf, unsigned len, unsigned mode) {
    DesKeySchedule ks;
    des_key_schedule(key, ks);
    bool decrypt = (mode & kDesDecrypt) != 0;
    u8* p = reinterpret_cast<u8*>(buf);
    u64 blocks = roundedBlocks(len);
    for (; blocks >= kLanes; blocks -= kLanes, p += 8 * kLanes) cryptBlocks<kLanes>(p, ks, decrypt);
    for (; blocks > 0; --blocks, p += 8) cryptBlocks<1>(p, ks, decrypt);
    return modeResult(mode);
}

int cbc_crypt(char* key, char* buf, unsigned len, unsigned mode, char* ivec) {
    DesKeySchedule ks;
    des_key_schedule(key, ks);
    u8 chain[8];
    std::memcpy(chain, ivec, 8);
    u8* p = reinterpret_cast<u8*>(buf);
    u64 blocks = roundedBlocks(len);
    if (!(mode & kDesDecrypt)) {
        for (; blocks > 0; --blocks, p += 8) {
            xorBlock(p, chain);
            cryptBlocks<1>(p, ks, false);
            std::memcpy(chain, p, 8);
        }
    } else {
        u8 saved[8 * kLanes];
        for (; blocks >= kLanes; blocks -= kLanes, p += 8 * kLanes) {
            std::memcpy(saved, p, sizeof saved);
            cryptBlocks<kLanes>(p, ks, true);
            xorBlock(p, chain);
            for (int n = 1; n < kLanes; ++n) xorBlock(p + 8 * n, saved + 8 * (n - 1));
            std::memcpy(chain, saved + 8 * (kLanes - 1), 8);
        }
        for (; blocks > 0; --blocks, p += 8) {
            std::memcpy(saved, p, 8);
            cryptBlocks<1>(p, ks, true);
            xorBlock(p, chain);
            std::memcpy(chain, saved, 8);
        }
    }
    return modeResult(mode);
}

int cs_encrypt(char* buf, unsigned long len, char* key) { return cbc_crypt(key, buf, unsigned(len), 0, key); }

int cs_decrypt(char* buf, unsigned long len, char* key) { return cbc_crypt(key, buf, unsigned(len), kDesDecrypt, key); }

void des_setparity(char* key) {
    for (int i = 0; i < 8; ++i) {
        u8 low = u8(key[i]) & 0x7F;
        int ones = __builtin_popcount(low);
        key[i] = char((ones & 1) ? low : (low | 0x80));
    }
}
