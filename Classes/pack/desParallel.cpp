// Bit-sliced DES deciphering (see desParallel.h).
//
// Each S-box is a multiplexer tree built at compile time from its table: the
// first four input bits select, level by level, between functions of the
// last two; subtrees with equal tables are not built twice, and the sixteen
// functions of two bits are computed once per S-box and shared by its four
// output bits. The permutations IP, E, P and FP cost nothing: they only decide
// which word is read or written.
#include "pack/desParallel.h"

#include <cstring>

#include "pack/des.h"
#include "pack/desTables.h"

namespace {

using namespace des_tables;
using u64 = std::uint64_t;

#if defined(__GNUC__)
#define VARN_DES_VECTORS 1
// Vector words pass between always-inlined helpers only; their calling
// convention never matters.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef u64 u64x2 __attribute__((vector_size(16)));
typedef u64 u64x4 __attribute__((vector_size(32)));
#endif

// ---- compile-time tables -----------------------------------------------------------

// Bit `bit` (0 = most significant) of S-box j's output for the 6-bit input x
// (x's most significant bit is the S-box's first input).
constexpr int sboxBit(int j, int x, int bit) {
    int row = ((x >> 4) & 2) | (x & 1);
    int col = (x >> 1) & 15;
    return (kS[j][row * 16 + col] >> (3 - bit)) & 1;
}

// The table of the function of the last two inputs that the four first input
// bits `prefix` leave: bit (2 × b5 + b6) set when the output is 1.
constexpr int leafIndex(int j, int bit, int prefix) {
    int m = 0;
    for (int low = 0; low < 4; ++low) m |= sboxBit(j, (prefix << 2) | low, bit) << low;
    return m;
}

// Whether the subtrees under two prefixes of `depth` bits compute the same
// function of the remaining inputs.
constexpr bool sameSubtree(int j, int bit, int a, int b, int depth) {
    int span = 1 << (6 - depth);
    for (int x = 0; x < span; ++x)
        if (sboxBit(j, a * span + x, bit) != sboxBit(j, b * span + x, bit)) return false;
    return true;
}

struct Permutations {
    u8 fpSource[64];   // output bit k of the final permutation comes from pre-output bit fpSource[k]
    u8 pTarget[32];    // f bit q (S-box j's output bit m is q = 4j + m) lands in bit pTarget[q] of P's output
};

constexpr Permutations makePermutations() {
    Permutations t{};
    for (int k = 0; k < 64; ++k) t.fpSource[kIP[k] - 1] = u8(k);  // FP is IP's inverse
    for (int p = 0; p < 32; ++p) t.pTarget[kP[p] - 1] = u8(p);
    return t;
}

constexpr Permutations kPerm = makePermutations();

// ---- the word type -------------------------------------------------------------------

template <typename W>
struct Lanes;  // G: 64-bit groups per word

template <>
struct Lanes<u64> {
    static constexpr int G = 1;
};
#ifdef VARN_DES_VECTORS
template <>
struct Lanes<u64x2> {
    static constexpr int G = 2;
};
template <>
struct Lanes<u64x4> {
    static constexpr int G = 4;
};
#endif

#define VARN_INLINE __attribute__((always_inline)) inline

// The same 64 bits in every element.
template <typename W>
VARN_INLINE W broadcast(u64 v) {
    return W{} + v;
}

template <typename W>
VARN_INLINE W loadGroups(const u64* p) {
    W w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

template <typename W>
VARN_INLINE void storeGroups(u64* p, W w) {
    std::memcpy(p, &w, sizeof w);
}

// ---- S-boxes --------------------------------------------------------------------------

template <typename W, int J, int Bit, int Prefix, int Depth>
VARN_INLINE W muxTree(const W (&leaf)[16], const W* select) {
    if constexpr (Depth == 4) {
        return leaf[leafIndex(J, Bit, Prefix)];
    } else if constexpr (sameSubtree(J, Bit, Prefix * 2, Prefix * 2 + 1, Depth + 1)) {
        return muxTree<W, J, Bit, Prefix * 2, Depth + 1>(leaf, select);
    } else {
        W a = muxTree<W, J, Bit, Prefix * 2, Depth + 1>(leaf, select);
        W b = muxTree<W, J, Bit, Prefix * 2 + 1, Depth + 1>(leaf, select);
        return a ^ ((a ^ b) & select[Depth]);
    }
}

// S-box J over six input words; the four outputs are XORed into `l` at
// their places after P.
template <typename W, int J>
VARN_INLINE void sbox(const W (&x)[6], W* l) {
    const W a = x[4], b = x[5];
    const W na = ~a, nb = ~b;
    // leaf[m]: the function of (a, b) whose table is m (bit 2a + b).
    W leaf[16];
    const W m0 = na & nb, m1 = na & b, m2 = a & nb, m3 = a & b;
    leaf[0] = a ^ a;
    leaf[1] = m0;
    leaf[2] = m1;
    leaf[3] = na;
    leaf[4] = m2;
    leaf[5] = nb;
    leaf[6] = a ^ b;
    leaf[7] = ~m3;
    leaf[8] = m3;
    leaf[9] = ~(a ^ b);
    leaf[10] = b;
    leaf[11] = ~m2;
    leaf[12] = a;
    leaf[13] = ~m1;
    leaf[14] = ~m0;
    leaf[15] = ~leaf[0];
    l[kPerm.pTarget[4 * J + 0]] ^= muxTree<W, J, 0, 0, 0>(leaf, x);
    l[kPerm.pTarget[4 * J + 1]] ^= muxTree<W, J, 1, 0, 0>(leaf, x);
    l[kPerm.pTarget[4 * J + 2]] ^= muxTree<W, J, 2, 0, 0>(leaf, x);
    l[kPerm.pTarget[4 * J + 3]] ^= muxTree<W, J, 3, 0, 0>(leaf, x);
}

template <typename W, int J>
VARN_INLINE void sboxRound(const W* r, W* l, const u64* key) {
    W x[6];
    for (int b = 0; b < 6; ++b) x[b] = r[kE[6 * J + b] - 1] ^ broadcast<W>(key[6 * J + b]);
    sbox<W, J>(x, l);
}

// l ^= f(r, subkey)
template <typename W>
VARN_INLINE void feistel(const W* r, W* l, const u64* key) {
    sboxRound<W, 0>(r, l, key);
    sboxRound<W, 1>(r, l, key);
    sboxRound<W, 2>(r, l, key);
    sboxRound<W, 3>(r, l, key);
    sboxRound<W, 4>(r, l, key);
    sboxRound<W, 5>(r, l, key);
    sboxRound<W, 6>(r, l, key);
    sboxRound<W, 7>(r, l, key);
}

// ---- slicing -----------------------------------------------------------------------------

// Transposes a 64 × 64 bit matrix in place: afterwards bit 63 - c of row r
// holds what bit 63 - r of row c held.
void transpose64(u64* a) {
    u64 m = 0x00000000FFFFFFFFull;
    for (int j = 32; j != 0; j >>= 1, m ^= (m << j)) {
        for (int k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            u64 t = (a[k] ^ (a[k | j] >> j)) & m;
            a[k] ^= t;
            a[k | j] ^= t << j;
        }
    }
}

inline u64 loadBigEndian(const unsigned char* p) {
    u64 v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void storeBigEndian(unsigned char* p, u64 v) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// Deciphers 64 × G blocks of `in` into `out` with the CBC chain `iv`.
template <typename W>
VARN_INLINE void decipherChunk(const DesSlicedKey& key, const unsigned char* in,
                                                         unsigned char* out, unsigned char iv[8]) {
    constexpr int G = Lanes<W>::G;
    constexpr int N = 64 * G;
    u64 cipher[N];           // the blocks as read: the chain needs them after
    u64 planes[64 * G];      // planes[i * G + g]: bit i of the 64 blocks of group g
    for (int n = 0; n < N; ++n) cipher[n] = loadBigEndian(in + 8 * n);
    for (int g = 0; g < G; ++g) {
        u64 block[64];
        std::memcpy(block, cipher + 64 * g, sizeof block);
        transpose64(block);
        for (int i = 0; i < 64; ++i) planes[i * G + g] = block[i];
    }
    W lr[2][32];
    for (int i = 0; i < 32; ++i) {
        lr[0][i] = loadGroups<W>(planes + (kIP[i] - 1) * G);
        lr[1][i] = loadGroups<W>(planes + (kIP[32 + i] - 1) * G);
    }
    W* l = lr[0];
    W* r = lr[1];
    for (int round = 15; round >= 0; --round) {
        feistel<W>(r, l, key.bits[round]);
        W* t = l;
        l = r;
        r = t;
    }
    // Pre-output R16 L16: after the last swap `l` holds L16 and `r` R16.
    for (int k = 0; k < 64; ++k) {
        int source = kPerm.fpSource[k];
        W w = source < 32 ? r[source] : l[source - 32];
        storeGroups<W>(planes + k * G, w);
    }
    u64 chain = loadBigEndian(iv);
    for (int g = 0; g < G; ++g) {
        u64 block[64];
        for (int i = 0; i < 64; ++i) block[i] = planes[i * G + g];
        transpose64(block);
        for (int n = 0; n < 64; ++n) {
            const int index = 64 * g + n;
            storeBigEndian(out + 8 * index, block[n] ^ chain);
            chain = cipher[index];
        }
    }
    storeBigEndian(iv, chain);
}

template <typename W>
VARN_INLINE void decipherAll(const DesSlicedKey& key, const unsigned char* in,
                                                       unsigned char* out, std::size_t chunks, unsigned char iv[8]) {
    constexpr std::size_t bytes = 64 * 8 * Lanes<W>::G;
    for (std::size_t c = 0; c < chunks; ++c) decipherChunk<W>(key, in + c * bytes, out + c * bytes, iv);
}

void decipher64(const DesSlicedKey& key, const unsigned char* in, unsigned char* out, std::size_t chunks,
                unsigned char iv[8]) {
    decipherAll<u64>(key, in, out, chunks, iv);
}

#ifdef VARN_DES_VECTORS
void decipher128(const DesSlicedKey& key, const unsigned char* in, unsigned char* out, std::size_t chunks,
                 unsigned char iv[8]) {
    decipherAll<u64x2>(key, in, out, chunks, iv);
}
#if defined(__x86_64__)
__attribute__((target("avx2,avx512f,avx512vl"))) void decipher256Ternary(const DesSlicedKey& key, const unsigned char* in,
                                                 unsigned char* out, std::size_t chunks, unsigned char iv[8]) {
    decipherAll<u64x4>(key, in, out, chunks, iv);
}
__attribute__((target("avx2"))) void decipher256(const DesSlicedKey& key, const unsigned char* in,
                                                 unsigned char* out, std::size_t chunks, unsigned char iv[8]) {
    decipherAll<u64x4>(key, in, out, chunks, iv);
}
#endif
#endif

// 128-bit vectors pay off where the processor has them as registers.
constexpr bool kHas128 =
#if defined(VARN_DES_VECTORS) && (defined(__SSE2__) || defined(__ARM_NEON))
    true;
#else
    false;
#endif

// Below this many blocks, the table-driven path beats one 64-block slice.
constexpr std::size_t kPaddedSliceMinimum = 24;

constexpr int groupsOf(DesVariant v) {
    return (v == DesVariant::Sliced256 || v == DesVariant::Sliced256Ternary) ? 4 : v == DesVariant::Sliced128 ? 2 : 1;
}

void decipherChunks(DesVariant variant, const DesSlicedKey& sliced, const unsigned char* in, unsigned char* out,
                    std::size_t chunks, unsigned char iv[8]) {
    switch (variant) {
#ifdef VARN_DES_VECTORS
#if defined(__x86_64__)
        case DesVariant::Sliced256: decipher256(sliced, in, out, chunks, iv); break;
        case DesVariant::Sliced256Ternary: decipher256Ternary(sliced, in, out, chunks, iv); break;
#endif
        case DesVariant::Sliced128: decipher128(sliced, in, out, chunks, iv); break;
#endif
        default: decipher64(sliced, in, out, chunks, iv); break;
    }
}

void decipherSerial(const std::uint32_t (*schedule)[2], const unsigned char* in, unsigned char* out,
                    std::size_t blocks, unsigned char iv[8]) {
    unsigned char chain[8], block[8];
    std::memcpy(chain, iv, 8);
    for (std::size_t n = 0; n < blocks; ++n) {
        std::memcpy(block, in + 8 * n, 8);
        unsigned char cipher[8];
        std::memcpy(cipher, block, 8);
        des_crypt(reinterpret_cast<char*>(block), const_cast<std::uint32_t(*)[2]>(schedule), 1);
        for (int i = 0; i < 8; ++i) out[8 * n + i] = block[i] ^ chain[i];
        std::memcpy(chain, cipher, 8);
    }
    std::memcpy(iv, chain, 8);
}

}  // namespace

void des_slice_key(const std::uint32_t (*schedule)[2], DesSlicedKey* out) {
    for (int round = 0; round < 16; ++round) {
        for (int k = 0; k < 48; ++k) {
            int group = k / 6, bit = k % 6;
            std::uint32_t word = schedule[round][group % 2];
            int value = int(word >> (24 - 8 * (group / 2))) & 63;
            out->bits[round][k] = ((value >> (5 - bit)) & 1) ? ~u64(0) : 0;
        }
    }
}

bool des_variant_available(DesVariant variant) {
    switch (variant) {
        case DesVariant::Serial:
        case DesVariant::Sliced64: return true;
        case DesVariant::Sliced128:
#ifdef VARN_DES_VECTORS
            return true;
#else
            return false;
#endif
        case DesVariant::Sliced256:
#if defined(VARN_DES_VECTORS) && defined(__x86_64__)
            return __builtin_cpu_supports("avx2");
#else
            return false;
#endif
        case DesVariant::Sliced256Ternary:
#if defined(VARN_DES_VECTORS) && defined(__x86_64__)
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512vl");
#else
            return false;
#endif
    }
    return false;
}

DesVariant des_best_variant() {
    static const DesVariant best = [] {
        if (des_variant_available(DesVariant::Sliced256Ternary)) return DesVariant::Sliced256Ternary;
        if (des_variant_available(DesVariant::Sliced256)) return DesVariant::Sliced256;
        if (kHas128) return DesVariant::Sliced128;
        return DesVariant::Sliced64;
    }();
    return best;
}

const char* des_variant_name(DesVariant variant) {
    switch (variant) {
        case DesVariant::Serial: return "serial";
        case DesVariant::Sliced64: return "sliced-64";
        case DesVariant::Sliced128: return "sliced-128";
        case DesVariant::Sliced256: return "sliced-256";
        case DesVariant::Sliced256Ternary: return "sliced-256-ternary";
    }
    return "?";
}

void des_cbc_decipher_blocks(DesVariant variant, const std::uint32_t (*schedule)[2], const DesSlicedKey& sliced,
                             const unsigned char* in, unsigned char* out, std::size_t blocks, unsigned char iv[8]) {
    if (variant != DesVariant::Serial) {
        const std::size_t perChunk = 64 * std::size_t(groupsOf(variant));
        const std::size_t chunks = blocks / perChunk;
        decipherChunks(variant, sliced, in, out, chunks, iv);
        const std::size_t done = chunks * perChunk;
        in += 8 * done;
        out += 8 * done;
        blocks -= done;
        // A remainder long enough is cheaper as one padded slice of the same
        // width than block by block.
        if (blocks >= kPaddedSliceMinimum) {
            unsigned char padded[256 * 8];
            unsigned char lastCipher[8];
            std::memcpy(padded, in, 8 * blocks);
            std::memset(padded + 8 * blocks, 0, 8 * (perChunk - blocks));
            std::memcpy(lastCipher, in + 8 * (blocks - 1), 8);
            decipherChunks(variant, sliced, padded, padded, 1, iv);
            std::memcpy(out, padded, 8 * blocks);
            std::memcpy(iv, lastCipher, 8);
            return;
        }
    }
    decipherSerial(schedule, in, out, blocks, iv);
}

void des_prepare_decipher_key(const unsigned char key[8], DesDecipherKey* out) {
    des_key_schedule(reinterpret_cast<const char*>(key), out->schedule);
    des_slice_key(out->schedule, &out->sliced);
}

void des_cbc_decipher(const DesDecipherKey& key, const unsigned char* in, unsigned char* out, std::size_t bytes,
                      const unsigned char iv[8]) {
    unsigned char chain[8];
    std::memcpy(chain, iv, 8);
    des_cbc_decipher_blocks(des_best_variant(), key.schedule, key.sliced, in, out, bytes / 8, chain);
}
