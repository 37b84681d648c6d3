#pragma once
// Number scanning for table fields, after the C library's formatted scan
// ("%d", "%u", "%lld", "%x", "%llx", "%f"): leading white space is skipped,
// decimal forms take a sign, and scanning stops at the first byte that does
// not fit. Unlike scanf, results are defined on overflow: they saturate at
// the limits a 32-bit device's strtol/strtoul give (a negative "%u" wraps).
// The text must be zero-terminated.
#include <cstdint>

enum FieldScanResult {
    kFieldScanBlank,    // nothing but white space (scanf's EOF)
    kFieldScanNoMatch,  // begins with a byte that cannot start a number
    kFieldScanOk,
};

// A field of at least 3 bytes beginning with "0x" or "0X".
bool fieldIsHex(const char* text);

FieldScanResult fieldScanInt(const char* text, int32_t* out);     // "%d"
FieldScanResult fieldScanUInt(const char* text, uint32_t* out);   // "%u"
FieldScanResult fieldScanInt64(const char* text, int64_t* out);   // "%lld"
// "%x" / "%llx" on a field for which fieldIsHex holds.
FieldScanResult fieldScanHex32(const char* text, uint32_t* out);
FieldScanResult fieldScanHex64(const char* text, uint64_t* out);
// "%f" in the C locale.
FieldScanResult fieldScanFloat(const char* text, float* out);
