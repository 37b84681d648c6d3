// The platform services of VeZOVAZOvazudu: plug-ins, account, analytics,
// channels, the Java bridge and the events into Lua.
#include "platform/VeZOVAZOvazudu.h"

#include <cstdio>
#include <map>

#include <rapidjson/document.h>

#include "anysdk/AgentManager.h"
#include "shared/Singleton.h"
#include "platform/JavaBridge.h"
#include "platform/SdkStandIns.h"
#include "engine/script/LuaStack.h"
#include "script/LuaSystem.h"
#include "update/CustomAssetsManager.h"

namespace varn {

using anysdk::framework::AgentManager;
using anysdk::framework::PluginParam;
using anysdk::framework::ProtocolAnalytics;
using anysdk::framework::ProtocolUser;

namespace {

// The version configuration, cached by the update subsystem, with the
// user-defined sub-channel in place of sub when one is set.
VersionConfig versionConfig() { return CustomAssetsManager::getDefaultVersionConfig(true); }

// Asked afresh on each use, not stored, because unloading can take the plug-in away between two
// calls. The callers test the result for null.
ProtocolUser* userPlugin() { return AgentManager::getInstance()->getUserPlugin(); }
ProtocolAnalytics* analyticsPlugin() { return AgentManager::getInstance()->getAnalyticsPlugin(); }

// The members of a JSON object as a parameter map, in document order (a
// later member of the same name wins); false when the text is not an object.
bool parameterMap(const std::string& json, std::map<std::string, std::string>* out) {
    rapidjson::Document doc;
    // The length is passed along, so the parser works on the whole string and does not depend on a
    // terminator.
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError() || !doc.IsObject()) return false;
    // Assignment through operator[] is what lets a later member win: {"a":1,"a":2} leaves a = "2".
    // Null, array and object values match no branch below and leave no entry.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        const rapidjson::Value& v = it->value;
        // Large enough for the three formats below: a 64-bit integer needs at most 20 characters
        // and a %.17g double at most 24.
        char buf[64];
        if (v.IsString()) {
            (*out)[name] = std::string(v.GetString(), v.GetStringLength());
        } else if (v.IsBool()) {
            (*out)[name] = v.GetBool() ? "true" : "false";
        } else if (v.IsInt64()) {
            // The integer tests must come before IsNumber(), which is true for integers too. In
            // this order 5 is written by %lld as "5" and never passes through a double, which
            // could not hold large 64-bit values exactly.
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.GetInt64()));
            (*out)[name] = buf;
        } else if (v.IsUint64()) {
            // Reached only by integers above the signed 64-bit range, for example
            // 9223372036854775808.
            std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v.GetUint64()));
            (*out)[name] = buf;
        } else if (v.IsNumber()) {
            // 17 significant digits are enough to read the same double back. 0.5 gives "0.5",
            // while 0.1 gives "0.10000000000000001".
            std::snprintf(buf, sizeof buf, "%.17g", v.GetDouble());
            (*out)[name] = buf;
        }
    }
    // An empty object also counts as success, so {} yields an event with an empty parameter map.
    return true;
}

LuaSystem* lua() { return Singleton<LuaSystem>::Instance(); }

// The framework's listener: one for the process, handing every result to
// the instance of the moment (plug-ins die with the instance, so no result
// outlives it).
class ActionResultForwarder final : public anysdk::framework::UserActionListener {
public:
    void onActionResult(ProtocolUser* plugin, anysdk::framework::UserActionResultCode code,
                        const char* message) override {
        // The instance is looked up when the result arrives, so the forwarder holds no pointer
        // that purge() could leave dangling.
        VeZOVAZOvazudu::getInstance()->onActionResult(plugin, code, message);
    }
};
// Has static lifetime because the user plug-in is given its address in loadPlugins().
ActionResultForwarder gForwarder;

// A plain function, so that its address fits unloadHook_. Through that pointer the destructor can
// unload the plug-ins without its own source file depending on the framework.
void unloadAllPlugins() { AgentManager::getInstance()->unloadAllPlugins(); }

}  // namespace

// --- life cycle ------------------------------------------------------------------

void VeZOVAZOvazudu::loadPlugins(const std::string& appKey, const std::string& appSecret,
                                 const std::string& privateKey, const std::string& oauthLoginServer) {
    // Must come before the loading below, because these settings decide whether each plug-in loads
    // at all.
    configureSdkStandIns();
    AgentManager* agent = AgentManager::getInstance();
    agent->init(appKey, appSecret, privateKey, oauthLoginServer);
    agent->loadAllPlugins();
    // The hook is static and is not cleared again. Once it is set, the destructor of a later
    // instance runs it too, even if that instance never loaded plug-ins itself.
    unloadHook_ = unloadAllPlugins;
    // Done after loading, when the plug-in can exist. It is null when no user plug-in was loaded,
    // and then no listener is set.
    if (ProtocolUser* user = agent->getUserPlugin()) user->setActionListener(&gForwarder);
}

// Affects only the plug-ins: the manager itself and its effect quality level stay as they are. To
// drop those as well, use purge().
void VeZOVAZOvazudu::unloadPlugins() { AgentManager::getInstance()->unloadAllPlugins(); }

// --- account -----------------------------------------------------------------------

void VeZOVAZOvazudu::login() {
    if (ProtocolUser* user = userPlugin()) user->login();
}

void VeZOVAZOvazudu::logout() {
    // Goes by function name with no parameter, but does not ask first whether the plug-in supports
    // it, unlike pause() and the others that use callSupported().
    if (ProtocolUser* user = userPlugin()) user->callFuncWithParam("logout", nullptr);
}

bool VeZOVAZOvazudu::isLogined() {
    ProtocolUser* user = userPlugin();
    return user && user->isLogined();
}

std::string VeZOVAZOvazudu::getUserId() {
    ProtocolUser* user = userPlugin();
    return user ? user->getUserID() : std::string();
}

bool VeZOVAZOvazudu::isSupportFunction(const std::string& name) {
    ProtocolUser* user = userPlugin();
    // False both without a plug-in and for an unknown function, so a caller cannot tell the two
    // cases apart.
    return user && user->isFunctionSupported(name);
}

void VeZOVAZOvazudu::callSupported(const char* name, PluginParam* param) {
    // This test also covers a missing user plug-in, for which isSupportFunction() answers false.
    // That is why the next line can use userPlugin() without a null check of its own.
    if (!isSupportFunction(name)) return;
    userPlugin()->callFuncWithParam(name, param);
}

void VeZOVAZOvazudu::pause() { callSupported("pause"); }
void VeZOVAZOvazudu::exit() { callSupported("exit"); }
void VeZOVAZOvazudu::destroy() { callSupported("destroy"); }
void VeZOVAZOvazudu::enterPlatform() { callSupported("enterPlatform"); }
void VeZOVAZOvazudu::hideToolBar() { callSupported("hideToolBar"); }

void VeZOVAZOvazudu::showToolBar(int place) {
    // A local object: the pointer handed on is valid only until this call returns.
    PluginParam param(place);
    callSupported("showToolBar", &param);
}

// Takes no parameter, so a function that needs one, as showToolBar does, cannot be given it this
// way.
void VeZOVAZOvazudu::callFunc(const std::string& name) { callSupported(name.c_str()); }

// --- analytics ---------------------------------------------------------------------

void VeZOVAZOvazudu::startAnalyticsSession() {
    if (ProtocolAnalytics* analytics = analyticsPlugin()) analytics->startSession();
}

void VeZOVAZOvazudu::stopAnalyticsSession() {
    if (ProtocolAnalytics* analytics = analyticsPlugin()) analytics->stopSession();
}

void VeZOVAZOvazudu::setSessionContinueMillis(long millis) {
    if (ProtocolAnalytics* analytics = analyticsPlugin()) analytics->setSessionContinueMillis(millis);
}

void VeZOVAZOvazudu::loadEvent(const std::string& name) {
    // The null pointer means an event without parameters.
    if (ProtocolAnalytics* analytics = analyticsPlugin()) analytics->logEvent(name.c_str(), nullptr);
}

void VeZOVAZOvazudu::loadEvent(const std::string& name, const std::string& json) {
    ProtocolAnalytics* analytics = analyticsPlugin();
    std::map<std::string, std::string> params;
    // Text that is not a JSON object drops the whole event; it is not logged without its
    // parameters instead.
    if (!analytics || !parameterMap(json, &params)) return;
    analytics->logEvent(name.c_str(), &params);
}

void VeZOVAZOvazudu::setAccount(const std::string& json) {
    ProtocolAnalytics* analytics = analyticsPlugin();
    std::map<std::string, std::string> params;
    // As with loadEvent(), unusable JSON means that nothing is sent to the plug-in.
    if (!analytics || !parameterMap(json, &params)) return;
    // The map is moved into the parameter, so params must not be read after this line.
    PluginParam param(std::move(params));
    analytics->callFuncWithParam("setAccount", &param);
}

// --- channels and build flags --------------------------------------------------------

std::string VeZOVAZOvazudu::getChannelId() {
    // The anysdk flag chooses the source. When it is off, the id is the two configured parts
    // joined without a separator: pub "10" and sub "02" give "1002".
    if (isAnySDKPlugin()) return AgentManager::getInstance()->getChannelId();
    const VersionConfig config = versionConfig();
    return config.pub + config.sub;
}

std::string VeZOVAZOvazudu::getUpdateChannel() { return versionConfig().pub; }
std::string VeZOVAZOvazudu::getUpdateSubChannel() { return versionConfig().sub; }
// The value set here replaces sub in later configuration reads, so it shows in
// getUpdateSubChannel() and, when the anysdk flag is off, in getChannelId().
void VeZOVAZOvazudu::setUpdateSubChannel(const std::string& sub) {
    CustomAssetsManager::setUserDefinedSubChannelId(sub);
}
bool VeZOVAZOvazudu::isAnySDKPlugin() { return versionConfig().anysdk; }
bool VeZOVAZOvazudu::isThirdPlatformSDK() { return versionConfig().third_platform_sdk; }
bool VeZOVAZOvazudu::isFbi() { return versionConfig().fbi; }

std::string VeZOVAZOvazudu::getVersion() {
    // One copy is read for all three numbers, so they belong to the same configuration.
    const VersionConfig config = versionConfig();
    // Three ints of at most 11 characters, two dots and the terminator need 36 bytes. Major 1,
    // minor 2 and tiny 3 give "1.2.3".
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d", config.major, config.minor, config.tiny);
    return text;
}

// --- Java bridge services ------------------------------------------------------------

void VeZOVAZOvazudu::onOpenURL(const char* url) { openURL(url); }
void VeZOVAZOvazudu::onCopyToClipboard(const char* text) { copyToClipboard(text); }
void VeZOVAZOvazudu::onJsonToNative(const char* json) { jsonToJava(json); }
// Goes to the Java shell, whereas login() goes to the user plug-in.
void VeZOVAZOvazudu::onShowLogin() { showLogin(); }
void VeZOVAZOvazudu::onGetToken() { getToken(); }
// Likewise the Java shell's logout, separate from logout() above.
void VeZOVAZOvazudu::onLogout() { showLogout(); }
void VeZOVAZOvazudu::onShowToast(const char* text) { showToast(text); }
void VeZOVAZOvazudu::onGameNotify(const char* text) { gameNotify(text); }
std::string VeZOVAZOvazudu::onGetNativeVariable(const char* name) { return getNativeVariable(name); }

// --- events into Lua -------------------------------------------------------------------

void VeZOVAZOvazudu::onActionResult(ProtocolUser*, anysdk::framework::UserActionResultCode code,
                                    const char* message) {
    engine::LuaStack* stack = lua()->getStack();
    if (!stack) return;
    stack->callGlobal("onActionResult", [code, message](lua_State* L) {
        lua_pushinteger(L, static_cast<int>(code));
        lua_pushstring(L, message ? message : "");
        return 2;
    });
}

void VeZOVAZOvazudu::onJsonToCpp(const char* json) {
    engine::LuaStack* stack = lua()->getStack();
    if (!stack) return;
    stack->callGlobal("onJsonToLua", [json](lua_State* L) {
        lua_pushstring(L, json ? json : "");
        return 1;
    });
}

}  // namespace varn
