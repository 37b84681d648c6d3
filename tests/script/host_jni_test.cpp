// The load hook: the Java VM goes to the engine's JNI helper first, then to
// the SDK receivers in order, and the hook answers JNI 1.4.
#include <gtest/gtest.h>

#include <jni.h>

#include <vector>

#include "engine/platform/JniHelper.h"
#include "shared/JavaVmHandOver.h"

extern "C" jint JNI_OnLoad(JavaVM* vm, void* reserved);

namespace {

std::vector<int> gOrder;
JavaVM* gSeenByPlugin = nullptr;
JavaVM* gSeenByUmeng = nullptr;

TEST(HostJni, LoadHookHandsTheVmOverInOrder) {
    // The hook only stores the VM; it never calls into it, so any address will do.
    alignas(JavaVM) unsigned char storage[sizeof(JavaVM)] = {};
    JavaVM* vm = reinterpret_cast<JavaVM*>(storage);
    varn::setPluginJavaVmReceiver([](JavaVM* v) {
        gOrder.push_back(engine::JniHelper::getJavaVM() == v ? 1 : -1);
        gSeenByPlugin = v;
    });
    varn::setUmengJavaVmReceiver([](JavaVM* v) {
        gOrder.push_back(2);
        gSeenByUmeng = v;
    });

    EXPECT_EQ(JNI_OnLoad(vm, nullptr), 0x00010004);
    EXPECT_EQ(engine::JniHelper::getJavaVM(), vm);
    EXPECT_EQ(gOrder, (std::vector<int>{1, 2}));
    EXPECT_EQ(gSeenByPlugin, vm);
    EXPECT_EQ(gSeenByUmeng, vm);

    // Without receivers only the engine's helper gets it.
    varn::setPluginJavaVmReceiver(nullptr);
    varn::setUmengJavaVmReceiver(nullptr);
    EXPECT_EQ(JNI_OnLoad(vm, nullptr), JNI_VERSION_1_4);
    EXPECT_EQ(gOrder.size(), 2u);
    engine::JniHelper::setJavaVM(nullptr);
}

}  // namespace
