#pragma once
// DES (FIPS 46-3) over caller-owned buffers, in ECB and CBC mode.
//
// Buffer contract: every function works in place on `len` bytes rounded up
// to the next multiple of 8. A caller whose data length is not a multiple
// of 8 must own a buffer that reaches the rounded-up length; the bytes past
// its data are enciphered with the rest. Nothing is allocated, nothing is
// kept between calls, and every function may be called from any thread.
#include <cstdint>

// Bits of the mode word of ecb_crypt and cbc_crypt.
constexpr unsigned kDesDecrypt = 1u;   // set: decipher; clear: encipher
constexpr unsigned kDesHardware = 2u;  // a device is asked for; none exists, the
                                       // data is processed in software and the
                                       // result becomes 0

// One row per round, in enciphering order. Each row holds the round's 48-bit
// subkey as eight 6-bit groups, one per byte in the byte's low six bits: word
// 0 carries groups 1, 3, 5, 7 from its most significant byte down, word 1
// groups 2, 4, 6, 8.
using DesKeySchedule = std::uint32_t[16][2];

// Builds the schedule of an 8-byte key (the low bit of each byte is unused).
void des_key_schedule(const char* key, std::uint32_t (*keys)[2]);

// Enciphers or (decrypt non-zero: rows applied in reverse) deciphers one
// 8-byte block in place.
void des_crypt(char* block, std::uint32_t (*keys)[2], int decrypt);

// Returns 1 when mode bit kDesHardware is clear, 0 when it is set.
int ecb_crypt(char* key, char* buf, unsigned len, unsigned mode);
// The 8-byte initial vector is copied: it is never written, and each call
// starts its chain again from the vector it is given.
int cbc_crypt(char* key, char* buf, unsigned len, unsigned mode, char* ivec);

// CBC with the key bytes also used as the initial vector.
int cs_encrypt(char* buf, unsigned long len, char* key);
int cs_decrypt(char* buf, unsigned long len, char* key);

// Sets the top bit of each key byte so that the byte has odd parity.
void des_setparity(char* key);
