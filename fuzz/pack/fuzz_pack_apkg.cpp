// libFuzzer entry for pack_fuzz::apkg (see PackFuzzTargets.h).
#include "fuzz/pack/PackFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    pack_fuzz::loadKeys(VARN_DEV_SETTINGS);
    pack_fuzz::apkg(data, size);
    return 0;
}
