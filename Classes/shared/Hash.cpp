/*
 * Folds the text byte by byte into a wrapping 32-bit value; null gives 0 and "a" gives 65.
 */
#include "shared/Hash.h"

uint32_t _Hash(const char* text) {
    uint32_t h = 0;
    if (!text) return h;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        unsigned char b = *p;
        if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
        h = h * 16777619u;
        h ^= b;
    }
    return h;
}
