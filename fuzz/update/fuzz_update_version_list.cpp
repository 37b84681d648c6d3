// libFuzzer target: the server's version list parser on any bytes, and the
// records and codes built from what it finds.
#include <cstddef>
#include <cstdint>

#include "engine/base/Log.h"
#include "update/VersionConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::setLogSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    const std::vector<VersionInfo> list = parseVersionList(reinterpret_cast<const char*>(data), size);
    uint32_t last = 0;
    for (const VersionInfo& v : list) {
        const uint32_t code = versionCode(v);
        if (code > last) last = code;
        (void)versionRecord(v);
    }
    return 0;
}
