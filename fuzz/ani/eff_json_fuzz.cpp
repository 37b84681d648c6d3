// libFuzzer entry: see EffFuzzTarget.h.
#include "EffFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ani_fuzz::EffJsonOne(data, size)) __builtin_trap();
    return 0;
}
