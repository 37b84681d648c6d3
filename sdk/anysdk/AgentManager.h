#pragma once
// The plug-in framework's entry: initialised with the game's four keys, it
// loads the channel's plug-ins and hands out the user and analytics
// plug-ins (either may be absent) and the channel id.
//
// This build is the desktop stand-in. What the plug-ins are is configured
// by the host (setDesktopConfig): whether each one loads, which functions
// the user plug-in supports, what a login answers, the channel id, and the
// log file that analytics calls are appended to. The user plug-in answers
// its listener the way a device does, later: through the host's delivery
// function (the next frame), or at once when none is set. Every call that
// reaches a plug-in is also recorded in a journal that the host can read.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "anysdk/Protocols.h"

namespace anysdk::framework {

struct DesktopConfig {
    bool userPlugin = false;
    bool analyticsPlugin = false;
    std::vector<std::string> userFunctions;  // names isFunctionSupported accepts
    int loginResult = kLoginSuccess;         // the code a login answers
    std::string loginMessage;
    std::string userId;                      // getUserID() once logged in
    std::string channelId;
    std::string analyticsLogPath;            // empty: analytics calls are not written
    // Runs a listener answer later on the game's main thread.
    std::function<void(std::function<void()>)> deliver;
};

class AgentManager {
public:
    static AgentManager* getInstance();
    static void end();  // destroys the instance (its plug-ins with it)

    void init(const std::string& appKey, const std::string& appSecret, const std::string& privateKey,
              const std::string& oauthLoginServer);
    void loadAllPlugins();
    void unloadAllPlugins();

    ProtocolUser* getUserPlugin();            // null when none is loaded
    ProtocolAnalytics* getAnalyticsPlugin();  // null when none is loaded
    std::string getChannelId();

    // --- desktop stand-in ------------------------------------------------------
    void setDesktopConfig(DesktopConfig config);
    const DesktopConfig& desktopConfig() const { return config_; }
    // "plugin.function(parameter)" for every call that reached a plug-in.
    const std::vector<std::string>& journal() const { return journal_; }
    void clearJournal() { journal_.clear(); }
    void record(const std::string& entry);
    void writeAnalyticsLog(const std::string& line);

private:
    AgentManager() = default;

    DesktopConfig config_;
    bool initialised_ = false;
    std::shared_ptr<ProtocolUser> user_;
    std::shared_ptr<ProtocolAnalytics> analytics_;
    std::vector<std::string> journal_;
};

}  // namespace anysdk::framework
