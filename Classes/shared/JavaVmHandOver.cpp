/*
 * Keeps two process-wide receiver slots that are read at the moment of handing over, so a receiver
 * set later misses that call.
 */
#include "shared/JavaVmHandOver.h"

namespace varn {
namespace {
JavaVmReceiver gPlugin = nullptr;
JavaVmReceiver gUmeng = nullptr;
}  // namespace

void setPluginJavaVmReceiver(JavaVmReceiver receiver) { gPlugin = receiver; }
void setUmengJavaVmReceiver(JavaVmReceiver receiver) { gUmeng = receiver; }

void handJavaVmToSdks(JavaVM* vm) {
    if (gPlugin) gPlugin(vm);
    if (gUmeng) gUmeng(vm);
}

}  // namespace varn
