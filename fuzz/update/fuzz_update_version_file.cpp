// libFuzzer target: the local version file's parser on any bytes (no NUL
// at the end), checked against a second parse of the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "update/VersionConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    VersionConfig a, b;
    const bool okA = parseVersionConfig(reinterpret_cast<const char*>(data), size, &a);
    const bool okB = parseVersionConfig(reinterpret_cast<const char*>(data), size, &b);
    if (okA != okB || a.platform != b.platform || a.pub != b.pub || a.sub != b.sub || a.major != b.major ||
        a.minor != b.minor || a.tiny != b.tiny || a.fbi != b.fbi)
        std::abort();
    if (!okA && (!a.platform.empty() || a.major != 0)) std::abort();  // failures leave the record empty
    (void)versionCode(a.major, a.minor, a.tiny);
    return 0;
}
