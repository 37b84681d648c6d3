#pragma once
// Inflating the zlib streams (RFC 1950) of package files and protected files.
// Both formats carry the inflated size, so the output buffer is sized up
// front. Contract of every variant: reads at most inLen bytes (bytes after the
// end of the stream are ignored), writes at most cap bytes, and returns true
// with *produced set only for a complete stream whose check value matches.
#include <cstddef>

namespace pack {

bool inflateWithZlib(unsigned char* out, size_t cap, const unsigned char* in, size_t inLen, size_t* produced);
// Debian's libdeflate, about three times faster: every stream zlib accepts
// it accepts with the same bytes and size (the agreement fuzz target checks
// this). It is more lenient in one way found so far: in fixed-code blocks it
// reads the two reserved length symbols (286, 287) as 285 where zlib stops;
// the Adler-32 is checked all the same. Falls back to zlib when the library
// is absent at build time.
bool inflateWithLibdeflate(unsigned char* out, size_t cap, const unsigned char* in, size_t inLen,
                           size_t* produced);
// The variant the readers use.
bool inflateStream(unsigned char* out, size_t cap, const unsigned char* in, size_t inLen, size_t* produced);

// Deflate never expands data by more than 1032 times: an inflated size above
// that for a stream of inLen bytes cannot be real, and is refused before
// anything is allocated for it.
bool inflatedSizeIsPlausible(size_t inflated, size_t inLen);

}  // namespace pack
