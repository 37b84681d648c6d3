#pragma once
// The game's single access point to the platform SDK layer: the plug-in
// framework's user (account) and analytics plug-ins, the build's channel
// ids and flags (from the version configuration, read on every call), the
// Java bridge services, and the game's effect quality level, which the
// animation node asks before it starts an effect.
//
// Account results from the user plug-in go to the Lua global
// "onActionResult" (code, message); JSON messages from the Java shell to
// "onJsonToLua" (text). Main thread only.
//
// The instance and the effect quality level (VeZOVAZOvazudu.cpp) stand on
// their own, so that code which only asks the quality level needs nothing
// else; the platform services live in VeZOVAZOvazuduServices.cpp. The
// framework's listener interface is implemented there too, by a forwarder
// that hands each result to onActionResult.
#include <string>

namespace anysdk::framework {
class PluginParam;
class ProtocolUser;
enum UserActionResultCode : int;
}  // namespace anysdk::framework

namespace varn {

class VeZOVAZOvazudu {
public:
    static constexpr int kDefaultEffectQualityLv = 3;

    // The instance, created on first use.
    static VeZOVAZOvazudu* getInstance();
    // Destroys the instance (unloading every plug-in); the next
    // getInstance() makes a fresh one.
    static void purge();

    // --- life cycle ------------------------------------------------------------
    // The four strings go unchanged to the framework's init; then every
    // plug-in is loaded and this object listens to the user plug-in.
    void loadPlugins(const std::string& appKey, const std::string& appSecret, const std::string& privateKey,
                     const std::string& oauthLoginServer);
    void unloadPlugins();
    void setDebugMode(int, bool) {}

    // --- account (no-ops, false or "" without a user plug-in) ------------------
    void login();
    void logout();
    bool isLogined();
    std::string getUserId();
    bool isSupportFunction(const std::string& name);
    // Each calls the plug-in function of its name only when it is supported.
    void pause();
    void exit();
    void destroy();
    void enterPlatform();
    void hideToolBar();
    void showToolBar(int place);
    void callFunc(const std::string& name);

    // --- analytics (no-ops without an analytics plug-in) ------------------------
    void startAnalyticsSession();
    void stopAnalyticsSession();
    void setSessionContinueMillis(long millis);
    void loadEvent(const std::string& name);
    // `json` is an object whose members become the event's parameters
    // (strings as they are, numbers and booleans as their JSON text; other
    // values are left out). Anything else is ignored.
    void loadEvent(const std::string& name, const std::string& json);
    void setAccount(const std::string& json);

    // --- channels and build flags -----------------------------------------------
    std::string getChannelId();
    std::string getUpdateChannel();
    std::string getUpdateSubChannel();
    void setUpdateSubChannel(const std::string& sub);
    bool isAnySDKPlugin();
    bool isThirdPlatformSDK();
    bool isFbi();
    std::string getVersion();

    // --- Java bridge services ----------------------------------------------------
    void onOpenURL(const char* url);
    void onCopyToClipboard(const char* text);
    void onJsonToNative(const char* json);
    void onShowLogin();
    void onGetToken();
    void onLogout();
    void onShowToast(const char* text);
    void onGameNotify(const char* text);
    std::string onGetNativeVariable(const char* name);
    void onRelogin() {}
    void onSetAccountInfo(const char*) {}

    // --- effect quality ------------------------------------------------------------
    void setGameEffectQualityLv(int level) { effectQualityLv_ = level; }
    int getGameEffectQualityLv() const { return effectQualityLv_; }

    // --- events into Lua -----------------------------------------------------------
    // The user plug-in's action result (through the framework's listener).
    void onActionResult(anysdk::framework::ProtocolUser* plugin, anysdk::framework::UserActionResultCode code,
                        const char* message);
    void onJsonToCpp(const char* json);

    VeZOVAZOvazudu(const VeZOVAZOvazudu&) = delete;
    VeZOVAZOvazudu& operator=(const VeZOVAZOvazudu&) = delete;

private:
    VeZOVAZOvazudu() = default;
    ~VeZOVAZOvazudu();

    // The user plug-in function `name`, called only when supported.
    void callSupported(const char* name, anysdk::framework::PluginParam* param = nullptr);

    static VeZOVAZOvazudu* instance_;
    // Set once plug-ins were loaded: unloads them (the destructor's duty).
    static void (*unloadHook_)();
    int effectQualityLv_ = kDefaultEffectQualityLv;
};

}  // namespace varn
