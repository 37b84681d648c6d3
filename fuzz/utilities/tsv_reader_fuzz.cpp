// libFuzzer target: TSVReader on any bytes.
#include "fuzz/utilities/TsvReaderFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    varn_fuzz::runTsvReaderInput(data, size);
    return 0;
}
