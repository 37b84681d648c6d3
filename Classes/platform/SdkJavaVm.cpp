// The two SDK layers take the Java VM from the library's load hook: the
// plug-in framework's JNI helper first, then the analytics SDK's. Installed
// when the library is loaded, before the hook runs.
#include "anysdk/PluginJniHelper.h"
#include "shared/JavaVmHandOver.h"
#include "umeng/umengJniHelper.h"

namespace varn {
namespace {

struct InstallSdkJavaVmReceivers {
    InstallSdkJavaVmReceivers() {
        setPluginJavaVmReceiver(&anysdk::framework::PluginJniHelper::setJavaVM);
        setUmengJavaVmReceiver(&umeng::umengJniHelper::setJavaVM);
    }
};
const InstallSdkJavaVmReceivers gInstall;

}  // namespace
}  // namespace varn
