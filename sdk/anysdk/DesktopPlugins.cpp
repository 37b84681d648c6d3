/*
 * Answers the game's account and analytics calls inside the process. Both plug-ins hold a plain
 * pointer to the manager, which must outlive their use, and read or report through it. The user
 * plug-in looks at the configuration on each call, so a change by the host counts from the next
 * one. Its results travel to the listener through answer(), while analytics calls pass through
 * write() to the journal and the log file.
 */
#include "anysdk/DesktopPlugins.h"

#include <algorithm>

#include "anysdk/AgentManager.h"

namespace anysdk::framework {
namespace {

// Either pointer may be null: "logout" without a parameter gives "logout()", and with the integer
// 3 it gives "logout(3)".
std::string describeCall(const char* function, PluginParam* param) {
    return std::string(function ? function : "") + "(" + (param ? param->describe() : "") + ")";
}

// answer() calls shared_from_this(), which works only while a shared_ptr owns the object, so it
// has to be created through makeDesktopUserPlugin.
class DesktopUserPlugin final : public ProtocolUser, public std::enable_shared_from_this<DesktopUserPlugin> {
public:
    explicit DesktopUserPlugin(AgentManager* manager) : manager_(manager) {}

    std::string getPluginName() const override { return "user"; }

    bool isFunctionSupported(const std::string& name) override {
        manager_->record("user.isFunctionSupported(" + name + ")");
        const auto& names = manager_->desktopConfig().userFunctions;
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    void callFuncWithParam(const char* function, PluginParam* param) override {
        manager_->record("user." + describeCall(function, param));
        // The null test comes first, because a std::string must not be built from null. Names
        // other than "logout" are journalled and have no further effect.
        if (function && std::string(function) == "logout") {
            logined_ = false;
            answer(kLogoutSuccess, "");
        }
    }

    void login() override {
        manager_->record("user.login()");
        const DesktopConfig& config = manager_->desktopConfig();
        // The state changes before the answer is sent, so a listener that asks isLogined() sees
        // the new value. A failed login also ends an earlier one.
        logined_ = config.loginResult == kLoginSuccess;
        answer(static_cast<UserActionResultCode>(config.loginResult), config.loginMessage);
    }

    bool isLogined() override { return logined_; }
    std::string getUserID() override { return logined_ ? manager_->desktopConfig().userId : std::string(); }
    void setActionListener(UserActionListener* listener) override { listener_ = listener; }
    UserActionListener* getActionListener() override { return listener_; }

private:
    // The answer reaches the listener later, as on a device. A plug-in
    // unloaded before then answers nothing.
    void answer(UserActionResultCode code, std::string message) {
        // Held weakly, so a waiting answer does not keep an unloaded plug-in alive.
        std::weak_ptr<DesktopUserPlugin> self = shared_from_this();
        auto task = [self, code, message] {
            std::shared_ptr<DesktopUserPlugin> plugin = self.lock();
            // The listener is looked up when the task runs, so one set or cleared in the meantime
            // counts. The locked pointer keeps the plug-in alive through the callback even if the
            // listener unloads it.
            if (plugin && plugin->listener_) plugin->listener_->onActionResult(plugin.get(), code, message.c_str());
        };
        const auto& deliver = manager_->desktopConfig().deliver;
        // Without a delivery function the listener runs inside login() or the logout call, before
        // that returns.
        if (deliver) deliver(task); else task();
    }

    AgentManager* manager_;
    UserActionListener* listener_ = nullptr;
    bool logined_ = false;
};

class DesktopAnalyticsPlugin final : public ProtocolAnalytics {
public:
    explicit DesktopAnalyticsPlugin(AgentManager* manager) : manager_(manager) {}

    std::string getPluginName() const override { return "analytics"; }
    bool isFunctionSupported(const std::string& name) override {
        // Goes to the journal alone: a query is not an analytics call for the log file.
        manager_->record("analytics.isFunctionSupported(" + name + ")");
        return name == "setAccount";
    }
    void callFuncWithParam(const char* function, PluginParam* param) override {
        write(describeCall(function, param));
    }
    void startSession() override { write("startSession()"); }
    void stopSession() override { write("stopSession()"); }
    void setSessionContinueMillis(long millis) override {
        write("setSessionContinueMillis(" + std::to_string(millis) + ")");
    }
    void logEvent(const char* eventId, std::map<std::string, std::string>* params) override {
        // Null and an empty map stay distinct: the event "start" gives "logEvent(start)" for null,
        // "logEvent(start, {})" for an empty map and "logEvent(start, {a=1})" for one entry.
        PluginParam described(params ? *params : std::map<std::string, std::string>());
        write(std::string("logEvent(") + (eventId ? eventId : "") + (params ? ", " + described.describe() : "") +
              ")");
    }

private:
    void write(const std::string& call) {
        manager_->record("analytics." + call);
        manager_->writeAnalyticsLog("anysdk " + call);
    }

    AgentManager* manager_;
};

}  // namespace

std::shared_ptr<ProtocolUser> makeDesktopUserPlugin(AgentManager* manager) {
    return std::make_shared<DesktopUserPlugin>(manager);
}

std::shared_ptr<ProtocolAnalytics> makeDesktopAnalyticsPlugin(AgentManager* manager) {
    return std::make_shared<DesktopAnalyticsPlugin>(manager);
}

}  // namespace anysdk::framework
