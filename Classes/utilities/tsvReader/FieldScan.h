#pragma once
// Number scanning for table fields, after the C library's formatted scan
// ("%d", "%u", "%lld", "%x", "%llx", "%f"): leading white space is skipped,
// decimal forms take a sign, and scanning stops at the first byte that does
// not fit. Unlike scanf, results are defined on overflow: they saturate at
// the limits that a 32-bit device's strtol and strtoul give (a negative
// "%u" wraps, as there).
//
// Each function reads `length` bytes at `text`; no terminator is needed.
#include <cstddef>
#include <cstdint>

enum FieldScanResult {
    kFieldScanBlank,    // nothing but white space (scanf's EOF)
    kFieldScanNoMatch,  // begins with a byte that cannot start a number
    kFieldScanOk,
};

// At least 3 bytes beginning with "0x" or "0X".
bool fieldIsHex(const char* text, size_t length);

FieldScanResult fieldScanInt(const char* text, size_t length, int32_t* out);    // "%d"
FieldScanResult fieldScanUInt(const char* text, size_t length, uint32_t* out);  // "%u"
FieldScanResult fieldScanInt64(const char* text, size_t length, int64_t* out);  // "%lld"
// "%x" and "%llx" on a field for which fieldIsHex holds; after a "0x" with
// no hex digit the "0" alone is the number.
void fieldScanHex32(const char* text, size_t length, uint32_t* out);
void fieldScanHex64(const char* text, size_t length, uint64_t* out);
// "%f" in the C locale.
FieldScanResult fieldScanFloat(const char* text, size_t length, float* out);
