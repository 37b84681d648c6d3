/*
 * Connects the sound library to SDL by registering a factory function.
 */
#include "desktop/DesktopBackends.h"

#include "fmodex/output.h"

namespace desktop {

void installBackends() { fmodex::setDeviceOutputFactory(fmodex::createSdlOutput); }

}  // namespace desktop
