#pragma once
// Plain wrapping sums over data as stored in memory (little-endian words),
// starting from 0. A length of 0 or less sums nothing.

// Sum of the len bytes, modulo 2^8.
unsigned checksum_B(void* p, long len);
// Sum of the len/2 16-bit words, modulo 2^16; a last odd byte is ignored.
unsigned checksum_W(void* p, long len);
// Sum of the len/4 32-bit words, modulo 2^32; the last len % 4 bytes are ignored.
unsigned checksum_DW(void* p, long len);
