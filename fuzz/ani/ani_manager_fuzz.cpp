// libFuzzer entry: see AniFuzzTargets.h.
#include "AniFuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!ani_fuzz::ManagerOne(data, size)) __builtin_trap();
    // Nothing pooled outlives the input: keep the pool from growing forever.
    an::xaniStrs::Free();
    return 0;
}
