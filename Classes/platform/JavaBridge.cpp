/*
 * Funnels the one-line wrappers through three helpers, split by Java signature: no argument, one
 * string argument, and a string result. Each helper looks the method up, calls it, clears any
 * exception it raised and only then deletes its references, so a Java failure does not stay
 * pending for later JNI calls. The last two functions run the other way and pass straight to the
 * VeZOVAZOvazudu instance.
 */
#include "platform/JavaBridge.h"

#include "engine/base/Log.h"
#include "engine/platform/JniHelper.h"
#include "platform/VeZOVAZOvazudu.h"

namespace varn {

const char* const kJniBridgeClass = "com/ovisto/utilities/JniBridge";

namespace {

using engine::JniHelper;
using engine::JniMethodInfo;

void callVoid(const char* method) {
    JniMethodInfo t;
    if (!JniHelper::getStaticMethodInfo(t, kJniBridgeClass, method, "()V")) return;
    t.env->CallStaticVoidMethod(t.classID, t.methodID);
    JniHelper::clearException(t.env, method);
    // The lookup left a local class reference in t. A native thread may never return to Java,
    // where local references are freed, so each call deletes its own.
    t.env->DeleteLocalRef(t.classID);
}

void callVoidWithString(const char* method, const char* text) {
    JniMethodInfo t;
    if (!JniHelper::getStaticMethodInfo(t, kJniBridgeClass, method, "(Ljava/lang/String;)V")) return;
    jstring arg = JniHelper::newStringUTF(t.env, text);
    t.env->CallStaticVoidMethod(t.classID, t.methodID, arg);
    JniHelper::clearException(t.env, method);
    // arg may be null, and the call has then passed a Java null.
    if (arg) t.env->DeleteLocalRef(arg);
    t.env->DeleteLocalRef(t.classID);
}

// Calls a String-returning static method (with one string argument when
// `arg` is set); `isNull` tells a null result from an empty one.
std::string callString(const char* method, const char* signature, const char* text, bool hasArg, bool* isNull) {
    *isNull = false;
    std::string result;
    JniMethodInfo t;
    // Returns with isNull still false, so a missing bridge gives "" without the callers' failure
    // log.
    if (!JniHelper::getStaticMethodInfo(t, kJniBridgeClass, method, signature)) return result;
    jstring arg = hasArg ? JniHelper::newStringUTF(t.env, text) : nullptr;
    jstring value = hasArg ? static_cast<jstring>(t.env->CallStaticObjectMethod(t.classID, t.methodID, arg))
                           : static_cast<jstring>(t.env->CallStaticObjectMethod(t.classID, t.methodID));
    // After an exception the returned reference must not be used, so it is dropped and reported as
    // null.
    if (JniHelper::clearException(t.env, method)) value = nullptr;
    if (value) {
        result = JniHelper::jstring2string(t.env, value);
        t.env->DeleteLocalRef(value);
    } else {
        *isNull = true;
    }
    if (arg) t.env->DeleteLocalRef(arg);
    t.env->DeleteLocalRef(t.classID);
    return result;
}

}  // namespace

void jsonToJava(const char* json) { callVoidWithString("jsonToJava", json); }
void showLogin() { callVoid("showLogin"); }
void showLogout() { callVoid("showLogout"); }
void getToken() { callVoid("getToken"); }
void gameNotify(const char* text) { callVoidWithString("gameNotify", text); }
void showToast(const char* text) { callVoidWithString("showToast", text); }
void openURL(const char* url) { callVoidWithString("openURL", url); }
void copyToClipboard(const char* text) { callVoidWithString("copyToClipboard", text); }

std::string getNativeVariable(const char* name) {
    bool isNull = false;
    std::string value = callString("getNativeVariable", "(Ljava/lang/String;)Ljava/lang/String;", name, true, &isNull);
    // Reached for a null result or an exception; a Java "" comes back silently. The %s needs a
    // non-null name.
    if (isNull) engine::log("getNativeVariable %s failed.", name ? name : "");
    return value;
}

std::string getUUID() {
    bool isNull = false;
    std::string value = callString("getUUID", "()Ljava/lang/String;", nullptr, false, &isNull);
    if (isNull) engine::log("getUUID failed.");
    return value;
}

void jsonToCpp(const char* json) { VeZOVAZOvazudu::getInstance()->onJsonToCpp(json); }

std::string getChannelID() { return VeZOVAZOvazudu::getInstance()->getChannelId(); }

}  // namespace varn
