/*
 * Adds up a raw buffer in units of one, two or four bytes, building each word from single bytes so
 * that alignment and host byte order do not matter.
 */
#include "pack/checksum.h"

#include <cstdint>

unsigned checksum_B(void* p, long len) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    std::uint8_t sum = 0;
    for (long i = 0; i < len; ++i) sum = std::uint8_t(sum + b[i]);
    return sum;
}

unsigned checksum_W(void* p, long len) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    std::uint16_t sum = 0;
    // Bytes 01 02 03 give 0x0201: the 03 has no partner.
    for (long i = 0; i + 1 < len; i += 2) sum = std::uint16_t(sum + (b[i] | b[i + 1] << 8));
    return sum;
}

unsigned checksum_DW(void* p, long len) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    std::uint32_t sum = 0;
    for (long i = 0; i + 3 < len; i += 4)
        sum += std::uint32_t(b[i]) | std::uint32_t(b[i + 1]) << 8 | std::uint32_t(b[i + 2]) << 16 |
               std::uint32_t(b[i + 3]) << 24;
    return sum;
}
