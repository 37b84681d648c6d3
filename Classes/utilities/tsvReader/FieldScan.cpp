/*
 * Turns the bytes of one table field into a number without needing a terminator. The decimal
 * integer scans share one path: scanDecimal skips white space, notes the sign and gathers a 64-bit
 * magnitude, and its caller then fits that pair to the width of its own type. The hex scans go
 * straight to the magnitude and rely on fieldIsHex having been asked first. The float scan hands a
 * terminated copy to strtof_l under a C locale that is made once and kept.
 */
#include "utilities/tsvReader/FieldScan.h"

#include <locale.h>
#include <stdlib.h>

#include <limits>
#include <string>

namespace {

// The range '\t' to '\r' is tab, line feed, vertical tab, form feed and carriage return.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int digitValue(char c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16) {
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    }
    return -1;
}

// Digits in `base` from s up to end, saturating at UINT64_MAX.
uint64_t readMagnitude(const char* s, const char* end, int base) {
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    const uint64_t b = static_cast<uint64_t>(base);
    uint64_t value = 0;
    for (; s < end; ++s) {
        int digit = digitValue(*s, base);
        if (digit < 0) break;
        uint64_t d = static_cast<uint64_t>(digit);
        // Tested before multiplying, because value * b + d fits exactly when value <= (max - d) /
        // b. Once at max the value stays there, as max exceeds that quotient for every further
        // digit.
        value = value > (max - d) / b ? max : value * b + d;
    }
    return value;
}

// Sign and decimal magnitude.
FieldScanResult scanDecimal(const char* text, size_t length, bool* negative, uint64_t* magnitude) {
    const char* s = text;
    const char* end = text + length;
    while (s < end && isSpace(*s)) ++s;
    if (s == end) return kFieldScanBlank;
    *negative = false;
    if (*s == '+' || *s == '-') {
        *negative = *s == '-';
        ++s;
    }
    // A sign must be followed directly by a digit, so "+" and "- 5" do not match. The magnitude is
    // set only when the result is kFieldScanOk.
    if (s == end || digitValue(*s, 10) < 0) return kFieldScanNoMatch;
    *magnitude = readMagnitude(s, end, 10);
    return kFieldScanOk;
}

template <typename T>
T signedClamp(bool negative, uint64_t magnitude) {
    const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<T>::max());
    if (!negative) return magnitude > maxPositive ? std::numeric_limits<T>::max() : static_cast<T>(magnitude);
    // min is -(max + 1): exact for that magnitude, the saturated value beyond.
    if (magnitude > maxPositive) return std::numeric_limits<T>::min();
    // The magnitude is at most T's maximum here, so neither the cast nor the negation can
    // overflow.
    return static_cast<T>(-static_cast<T>(magnitude));
}

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

bool fieldIsHex(const char* text, size_t length) {
    return length >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

FieldScanResult fieldScanInt(const char* text, size_t length, int32_t* out) {
    bool negative;
    uint64_t magnitude;
    FieldScanResult r = scanDecimal(text, length, &negative, &magnitude);
    if (r == kFieldScanOk) *out = signedClamp<int32_t>(negative, magnitude);
    return r;
}

FieldScanResult fieldScanUInt(const char* text, size_t length, uint32_t* out) {
    bool negative;
    uint64_t magnitude;
    FieldScanResult r = scanDecimal(text, length, &negative, &magnitude);
    if (r != kFieldScanOk) return r;
    const uint64_t max = std::numeric_limits<uint32_t>::max();
    // The limit is tested before the sign: "-5" wraps to 4294967291, while "-4294967296" is out of
    // range and saturates to 4294967295.
    if (magnitude > max) {
        *out = std::numeric_limits<uint32_t>::max();
    } else {
        uint32_t value = static_cast<uint32_t>(magnitude);
        *out = negative ? 0u - value : value;
    }
    return kFieldScanOk;
}

FieldScanResult fieldScanInt64(const char* text, size_t length, int64_t* out) {
    bool negative;
    uint64_t magnitude;
    FieldScanResult r = scanDecimal(text, length, &negative, &magnitude);
    if (r == kFieldScanOk) *out = signedClamp<int64_t>(negative, magnitude);
    return r;
}

void fieldScanHex32(const char* text, size_t length, uint32_t* out) {
    // Starts after the two prefix bytes, which the caller has checked. "0xg" stops at once and
    // gives 0; "0x1FFFFFFFF" saturates to 4294967295.
    uint64_t magnitude = readMagnitude(text + 2, text + length, 16);
    const uint64_t max = std::numeric_limits<uint32_t>::max();
    *out = magnitude > max ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(magnitude);
}

void fieldScanHex64(const char* text, size_t length, uint64_t* out) {
    *out = readMagnitude(text + 2, text + length, 16);
}

FieldScanResult fieldScanFloat(const char* text, size_t length, float* out) {
    const char* s = text;
    const char* end = text + length;
    while (s < end && isSpace(*s)) ++s;
    if (s == end) return kFieldScanBlank;
    // strtof wants a terminated text: short fields are copied on the stack.
    char small[64];
    std::string large;
    const char* copy;
    size_t n = static_cast<size_t>(end - s);
    // Strictly less, so that a 63-byte text still leaves room for the terminator.
    if (n < sizeof small) {
        for (size_t i = 0; i < n; ++i) small[i] = s[i];
        small[n] = '\0';
        copy = small;
    } else {
        large.assign(s, n);
        copy = large.c_str();
    }
    char* stop = nullptr;
    float value = strtof_l(copy, &stop, cLocale());
    // strtof_l leaves stop at the start when it converted nothing; trailing bytes are no error, so
    // "1.5abc" gives 1.5.
    if (stop == copy) return kFieldScanNoMatch;
    *out = value;
    return kFieldScanOk;
}
