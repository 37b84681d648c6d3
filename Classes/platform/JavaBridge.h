#pragma once
// The native side of the Java shell's bridge class
// com/ovisto/utilities/JniBridge: one wrapper per static Java method, and
// the two functions behind the class's native entries.
//
// Every wrapper looks its method up on each call through the engine's JNI
// helper (any thread: the helper attaches it), deletes every local
// reference it made, and is a no-op when the class or method is missing,
// or when there is no Java VM at all (the desktop): the string wrappers
// then return "".
#include <string>

namespace varn {

extern const char* const kJniBridgeClass;  // "com/ovisto/utilities/JniBridge"

void jsonToJava(const char* json);
void showLogin();
void showLogout();
void getToken();
void gameNotify(const char* text);
void showToast(const char* text);
void openURL(const char* url);
void copyToClipboard(const char* text);
// The Java side's value of the variable; "" when it has none (null, logged)
// or the bridge is missing.
std::string getNativeVariable(const char* name);
// The device's unique identifier; "" on failure.
std::string getUUID();

// Behind the native entries (JavaBridgeEntries.cpp): a JSON message from
// the Java side goes to the Lua global "onJsonToLua"; the channel id is the
// platform manager's.
void jsonToCpp(const char* json);
std::string getChannelID();

}  // namespace varn
