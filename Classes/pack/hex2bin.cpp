/*
 * Turns pairs of hex digits into bytes, dropping an odd last character.
 */
#include "pack/hex2bin.h"

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string hex2bin(std::string& text) {
    std::string out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int high = hexValue(text[i]);
        int low = hexValue(text[i + 1]);
        // A bad high digit gives 0; a bad low one leaves the high digit unshifted, so "4G" gives
        // 4.
        int value = high < 0 ? 0 : (low < 0 ? high : high * 16 + low);
        out.push_back(char(value & 0xFF));
    }
    return out;
}
