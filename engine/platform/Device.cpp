/*
 * Holds one process-wide density; a NaN fails the comparison and is ignored too.
 */
#include "engine/platform/Device.h"

namespace engine {
namespace {
float gDPI = 160;
}

float Device::getDPI() { return gDPI; }
void Device::setDPI(float dpi) {
    if (dpi > 0) gDPI = dpi;
}

}  // namespace engine
