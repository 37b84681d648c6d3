#pragma once
// LZW with fixed 12-bit codes.
//
// Stream: 12-bit codes packed without gaps, most significant bit first,
// bytes filled from their top bit down (0xABC then 0x123 gives AB C1 23).
// No header, clear code or end code; code 256 is reserved; new strings get
// codes 257..4095. The encoder starts a fresh dictionary right after the code
// at which the next free code reached 4096; the decoder does the same after
// the code that follows, so both sides stay in step without a clear code.
// With an odd number of codes the last byte's low four bits are padding: the
// encoder leaves them as the buffer held them, the decoder ignores them.
//
// Buffer contract (like zlib's): the caller owns both buffers; nothing is
// written at or beyond out[outCap]; nothing is read beyond in[inLen - 1].
// The decoder may also change bytes of out past the count it returns (it
// moves short strings 16 bytes at a time), never past outCap.
// Both functions work on the stack only and may be called from any thread.

// Returns the number of bytes written, or -1 for inLen <= 0 or when the
// stream needs more than outCap bytes (out then holds a partial stream).
long enLZW(unsigned char* out, long outCap, unsigned char* in, long inLen);

// Returns the number of bytes decoded, or -1 for inLen < 1, when the data
// would exceed outCap bytes (exactly outCap bytes are then written), or when
// the stream holds a code that no encoder writes (a first code above 255, a
// code above the next free code, a code of more than one byte where the
// dictionary restarts).
long deLZW(unsigned char* out, long outCap, unsigned char* in, long inLen);

// The exact number of bytes deLZW decodes the stream to, found without
// decoding it (string lengths only), or -1 where deLZW refuses the stream.
// Lets a reader of a stream that carries no length allocate exactly.
long long lzw_decoded_length(const unsigned char* in, long inLen);

// The most bytes that inLen bytes of stream can decode to: the k-th code of
// a dictionary generation names a string of at most k bytes. Readers check
// declared sizes against it before allocating.
unsigned long long lzw_max_decoded_size(long inLen);

// Worst-case stream size for inLen input bytes (one code per byte).
long lzw_max_encoded_size(long inLen);
