#include "utilities/tsvReader/FieldScan.h"

#include <locale.h>
#include <stdlib.h>

#include <limits>

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* skipSpace(const char* s) {
    while (isSpace(*s)) ++s;
    return s;
}

// Digits in base 10 or 16 from `s`, saturating at UINT64_MAX.
uint64_t readMagnitude(const char* s, int base) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (;; ++s) {
        int digit = base == 16 ? hexValue(*s) : (isDigit(*s) ? *s - '0' : -1);
        if (digit < 0) break;
        if (value > (max - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) {
            value = max;
        } else {
            value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        }
    }
    return value;
}

// Sign and decimal magnitude; no match when no digit follows the sign.
FieldScanResult scanDecimal(const char* text, bool* negative, uint64_t* magnitude) {
    const char* s = skipSpace(text);
    if (!*s) return kFieldScanBlank;
    *negative = false;
    if (*s == '+' || *s == '-') {
        *negative = *s == '-';
        ++s;
    }
    if (!isDigit(*s)) return kFieldScanNoMatch;
    *magnitude = readMagnitude(s, 10);
    return kFieldScanOk;
}

template <typename T>
T signedClamp(bool negative, uint64_t magnitude) {
    const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<T>::max());
    if (!negative) return magnitude > maxPositive ? std::numeric_limits<T>::max() : static_cast<T>(magnitude);
    // min is -(max + 1): exact for that magnitude, the saturated value beyond.
    if (magnitude > maxPositive) return std::numeric_limits<T>::min();
    return static_cast<T>(-static_cast<T>(magnitude));
}

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

bool fieldIsHex(const char* text) {
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && text[2] != '\0';
}

FieldScanResult fieldScanInt(const char* text, int32_t* out) {
    bool negative;
    uint64_t magnitude;
    FieldScanResult r = scanDecimal(text, &negative, &magnitude);
    if (r == kFieldScanOk) *out = signedClamp<int32_t>(negative, magnitude);
    return r;
}

FieldScanResult fieldScanUInt(const char* text, uint32_t* out) {
    bool negative;
    uint64_t magnitude;
    FieldScanResult r = scanDecimal(text, &negative, &magnitude);
    if (r != kFieldScanOk) return r;
    const uint64_t max = std::numeric_limits<uint32_t>::max();
    if (magnitude > max) {
        *out = std::numeric_limits<uint32_t>::max();
    } else {
        uint32_t value = static_cast<uint32_t>(magnitude);
        *out = negative ? 0u - value : value;
    }
    return kFieldScanOk;
}

FieldScanResult fieldScanInt64(const char* text, int64_t* out) {
    bool negative;
    uint64_t magnitude;
    FieldScanResult r = scanDecimal(text, &negative, &magnitude);
    if (r == kFieldScanOk) *out = signedClamp<int64_t>(negative, magnitude);
    return r;
}

// After "0x" with no hex digit, the "0" alone was the number.
FieldScanResult fieldScanHex32(const char* text, uint32_t* out) {
    uint64_t magnitude = readMagnitude(text + 2, 16);
    const uint64_t max = std::numeric_limits<uint32_t>::max();
    *out = magnitude > max ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(magnitude);
    return kFieldScanOk;
}

FieldScanResult fieldScanHex64(const char* text, uint64_t* out) {
    *out = readMagnitude(text + 2, 16);
    return kFieldScanOk;
}

FieldScanResult fieldScanFloat(const char* text, float* out) {
    const char* s = skipSpace(text);
    if (!*s) return kFieldScanBlank;
    char* end = nullptr;
    float value = strtof_l(s, &end, cLocale());
    if (end == s) return kFieldScanNoMatch;
    *out = value;
    return kFieldScanOk;
}
