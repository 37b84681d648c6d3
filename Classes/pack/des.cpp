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

#include "pack/desParallel.h"
#include "pack/desTables.h"

#include <cstring>

namespace {

using namespace des_tables;
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;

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
    } else if (blocks >= 64) {
        // Enough blocks for the bit-sliced decipher to pay for slicing the key.
        DesSlicedKey sliced;
        des_slice_key(ks, &sliced);
        des_cbc_decipher_blocks(des_best_variant(), ks, sliced, p, p, size_t(blocks), chain);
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
