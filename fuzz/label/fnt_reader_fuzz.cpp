// libFuzzer target: the ".fnt" bitmap-font reader on any bytes. Whatever it
// accepts must hold what drawing relies on: pages for every character,
// code points in range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/label/BMFontConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::BMFontConfiguration config;
    std::string error;
    if (!config.parse(text, &error)) {
        if (error.empty()) std::abort();  // a failure always says why
        return 0;
    }
    if (config.pages.empty()) std::abort();
    for (const auto& [id, c] : config.chars) {
        if (id > 0x10FFFF || c.page < 0 || size_t(c.page) >= config.pages.size()) std::abort();
        if (c.width < 0 || c.height < 0 || c.x < 0 || c.y < 0) std::abort();
    }
    return 0;
}
