#pragma once
// The plug-in kinds the game uses: the user (account) plug-in, which answers
// through a UserActionListener, and the analytics plug-in.
#include <map>
#include <string>

#include "anysdk/PluginParam.h"

namespace anysdk::framework {

// Result codes of the user plug-in's actions.
enum UserActionResultCode : int {
    kInitSuccess = 0,
    kInitFail,
    kLoginSuccess,
    kLoginNetworkError,
    kLoginNoNeed,
    kLoginFail,
    kLoginCancel,
    kLogoutSuccess,
    kLogoutFail,
    kPlatformEnter,
    kPlatformBack,
    kPausePage,
    kExitPage,
    kAntiAddictionQuery,
    kRealNameRegister,
    kAccountSwitchSuccess,
    kAccountSwitchFail,
};

// Where the platform's tool bar sits.
enum ToolBarPlace {
    kToolBarTopLeft = 1,
    kToolBarTopRight,
    kToolBarMidLeft,
    kToolBarMidRight,
    kToolBarBottomLeft,
    kToolBarBottomRight,
};

class PluginProtocol {
public:
    virtual ~PluginProtocol() = default;
    virtual std::string getPluginName() const = 0;
    virtual bool isFunctionSupported(const std::string& functionName) = 0;
    // Calls a plug-in function by name; `param` may be null (no parameter).
    virtual void callFuncWithParam(const char* functionName, PluginParam* param) = 0;
};

class ProtocolUser;

class UserActionListener {
public:
    virtual ~UserActionListener() = default;
    virtual void onActionResult(ProtocolUser* plugin, UserActionResultCode code, const char* message) = 0;
};

class ProtocolUser : public PluginProtocol {
public:
    virtual void login() = 0;
    virtual bool isLogined() = 0;
    virtual std::string getUserID() = 0;
    virtual void setActionListener(UserActionListener* listener) = 0;
    virtual UserActionListener* getActionListener() = 0;
};

class ProtocolAnalytics : public PluginProtocol {
public:
    virtual void startSession() = 0;
    virtual void stopSession() = 0;
    virtual void setSessionContinueMillis(long millis) = 0;
    // `params` may be null (an event without parameters).
    virtual void logEvent(const char* eventId, std::map<std::string, std::string>* params) = 0;
};

}  // namespace anysdk::framework
