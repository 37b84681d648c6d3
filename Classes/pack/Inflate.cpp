#include "pack/Inflate.h"

#include <zlib.h>

#include <climits>

#if __has_include(<libdeflate.h>)
#include <libdeflate.h>
#define VARN_HAVE_LIBDEFLATE 1
#endif

namespace pack {

bool inflateWithZlib(unsigned char* out, size_t cap, const unsigned char* in, size_t inLen, size_t* produced) {
    if (cap > ULONG_MAX || inLen > ULONG_MAX) return false;
    if (cap == 0) {
        // zlib's uncompress treats no room as "check the stream" and reports
        // success while dropping its output; here no room fits only an
        // empty stream.
        unsigned char scratch[1];
        size_t got = 0;
        if (!inflateWithZlib(scratch, 1, in, inLen, &got) || got != 0) return false;
        *produced = 0;
        return true;
    }
    uLongf outLen = uLongf(cap);
    uLong srcLen = uLong(inLen);
    if (uncompress2(out, &outLen, in, &srcLen) != Z_OK) return false;
    *produced = outLen;
    return true;
}

#ifdef VARN_HAVE_LIBDEFLATE
namespace {
// One decompressor per thread, made on first use and freed at thread exit.
struct Decompressor {
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    ~Decompressor() {
        if (d) libdeflate_free_decompressor(d);
    }
};
}  // namespace

bool inflateWithLibdeflate(unsigned char* out, size_t cap, const unsigned char* in, size_t inLen,
                           size_t* produced) {
    thread_local Decompressor decompressor;
    if (!decompressor.d) return inflateWithZlib(out, cap, in, inLen, produced);
    size_t used = 0, written = 0;
    if (libdeflate_zlib_decompress_ex(decompressor.d, in, inLen, out, cap, &used, &written) != LIBDEFLATE_SUCCESS)
        return false;
    *produced = written;
    return true;
}
#else
bool inflateWithLibdeflate(unsigned char* out, size_t cap, const unsigned char* in, size_t inLen,
                           size_t* produced) {
    return inflateWithZlib(out, cap, in, inLen, produced);
}
#endif

bool inflateStream(unsigned char* out, size_t cap, const unsigned char* in, size_t inLen, size_t* produced) {
    return inflateWithLibdeflate(out, cap, in, inLen, produced);
}

bool inflatedSizeIsPlausible(size_t inflated, size_t inLen) {
    return inflated / 1032 <= inLen;
}

}  // namespace pack
