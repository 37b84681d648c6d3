/*
 * Keeps one manager, made on first use, that loads the desktop plug-ins and notes what is done
 * with them. The configuration's plug-in flags are read only by loadAllPlugins, so they have to be
 * set before it. Loaded plug-ins call back into the manager for their configuration, the journal
 * and the analytics log.
 */
#include "anysdk/AgentManager.h"

#include <cstdio>
#include <ctime>

#include "anysdk/DesktopPlugins.h"

namespace anysdk::framework {
namespace {
AgentManager* gInstance = nullptr;
}

AgentManager* AgentManager::getInstance() {
    if (!gInstance) gInstance = new AgentManager();
    return gInstance;
}

void AgentManager::end() {
    // The global is cleared before the delete, so getInstance() called during destruction cannot
    // return the dying manager.
    AgentManager* doomed = gInstance;
    gInstance = nullptr;
    delete doomed;
}

void AgentManager::init(const std::string& appKey, const std::string& appSecret, const std::string& privateKey,
                        const std::string& oauthLoginServer) {
    // The keys are the channel's business; the journal names only that
    // they arrived, never their values.
    record("init(" + std::to_string(appKey.size()) + "," + std::to_string(appSecret.size()) + "," +
           std::to_string(privateKey.size()) + "," + std::to_string(oauthLoginServer.size()) + " bytes)");
    initialised_ = true;
}

void AgentManager::loadAllPlugins() {
    record("loadAllPlugins()");
    // Without init() the call is journalled but loads nothing.
    if (!initialised_) return;
    // Loading again replaces the earlier plug-ins with fresh ones, so a login is forgotten.
    user_ = config_.userPlugin ? makeDesktopUserPlugin(this) : nullptr;
    analytics_ = config_.analyticsPlugin ? makeDesktopAnalyticsPlugin(this) : nullptr;
}

void AgentManager::unloadAllPlugins() {
    record("unloadAllPlugins()");
    user_.reset();
    analytics_.reset();
}

ProtocolUser* AgentManager::getUserPlugin() { return user_.get(); }
ProtocolAnalytics* AgentManager::getAnalyticsPlugin() { return analytics_.get(); }
std::string AgentManager::getChannelId() { return config_.channelId; }

void AgentManager::setDesktopConfig(DesktopConfig config) { config_ = std::move(config); }

void AgentManager::record(const std::string& entry) { journal_.push_back(entry); }

void AgentManager::writeAnalyticsLog(const std::string& line) {
    // The file is opened and closed for each line, so a crash later in the run loses none already
    // written.
    if (config_.analyticsLogPath.empty()) return;
    FILE* f = std::fopen(config_.analyticsLogPath.c_str(), "a");
    if (!f) return;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // If the time cannot be converted, the stamp stays empty and the line is still written.
    if (gmtime_r(&now, &utc)) std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(f, "%s %s\n", stamp, line.c_str());
    std::fclose(f);
}

}  // namespace anysdk::framework
