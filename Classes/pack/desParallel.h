#pragma once
// DES deciphering of many independent blocks at once (ECB, and CBC, whose
// deciphering needs no result of the block before).
//
// The blocks are bit-sliced: 64 × G blocks are turned into 64 words of
// 64 × G bits, word i holding bit i of every block, so that one logical
// operation on a word does the same step for all blocks. The permutations
// become a choice of words and each S-box a fixed network of logical
// operations. G is 1 (plain 64-bit integers, any processor), 2 (128-bit
// vectors: SSE2, NEON) or 4 (256-bit vectors: AVX2, chosen at run time when
// the processor has it).
//
// Buffer contract: `in` and `out` hold `blocks` whole blocks and may be the
// same buffer (deciphering in place); nothing is allocated.
#include <cstddef>
#include <cstdint>

// The bit-sliced form of a key schedule: one word per round and subkey bit,
// all ones or all zeros, in enciphering order.
struct DesSlicedKey {
    std::uint64_t bits[16][48];
};

enum class DesVariant {
    Serial,    // one block after another through the tables (the reference)
    Sliced64,  // bit-sliced, 64 blocks at a time in 64-bit integers
    Sliced128, // 128 blocks at a time in 128-bit vectors
    Sliced256, // 256 blocks at a time in 256-bit vectors (AVX2)
    Sliced256Ternary,  // the same with AVX-512's three-input logic on 256-bit vectors
};

// Builds the sliced form of a schedule made by des_key_schedule.
void des_slice_key(const std::uint32_t (*schedule)[2], DesSlicedKey* out);

// Whether this build and processor can run the variant.
bool des_variant_available(DesVariant variant);
// The fastest variant that runs here.
DesVariant des_best_variant();
const char* des_variant_name(DesVariant variant);

// CBC-deciphers `blocks` blocks with the chain starting from `iv`; `iv`
// receives the last ciphertext block (to continue the chain). `variant`
// must be available; Serial uses `schedule` only.
void des_cbc_decipher_blocks(DesVariant variant, const std::uint32_t (*schedule)[2], const DesSlicedKey& sliced,
                             const unsigned char* in, unsigned char* out, std::size_t blocks, unsigned char iv[8]);

// A key prepared once for many CBC decipherings (the package reader keeps one).
struct DesDecipherKey {
    std::uint32_t schedule[16][2];
    DesSlicedKey sliced;
};
void des_prepare_decipher_key(const unsigned char key[8], DesDecipherKey* out);
// CBC-deciphers the whole blocks of `bytes` bytes (a tail of bytes % 8 is
// left alone), from `in` to `out` (the same buffer or not), the chain
// starting from `iv`, with the fastest variant that runs here.
void des_cbc_decipher(const DesDecipherKey& key, const unsigned char* in, unsigned char* out, std::size_t bytes,
                      const unsigned char iv[8]);
