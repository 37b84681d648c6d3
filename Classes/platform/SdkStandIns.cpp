/*
 * Turns engine settings into the configuration of the desktop plug-in agent and of the analytics
 * log. Both take their log path from analyticsLogPath, so they name the same file.
 */
#include "platform/SdkStandIns.h"

#include <sstream>

#include "anysdk/AgentManager.h"
#include "engine/base/MainThread.h"
#include "engine/base/Settings.h"
#include "engine/platform/FileUtils.h"
#include "umeng/MobClickCpp.h"

namespace varn {
namespace {

std::vector<std::string> splitNames(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        // Trims blanks around a name but keeps inner ones; an all-blank piece has no first
        // position and is skipped, so "pay, ,log in" gives "pay" and "log in".
        const size_t first = name.find_first_not_of(" \t");
        const size_t last = name.find_last_not_of(" \t");
        if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
    }
    return names;
}

std::string analyticsLogPath() {
    const std::string name = engine::Settings::instance().getString("analytics_log");
    // Without this an unset name would yield the bare writable directory as the log file.
    if (name.empty()) return std::string();
    return engine::FileUtils::instance().getWritablePath() + name;
}

}  // namespace

void configureAnalyticsLog() {
    const std::string path = analyticsLogPath();
    // Set only on a change, so repeated calls with the same setting leave the current log alone.
    if (path != umeng::MobClickCpp::desktopLogFile()) umeng::MobClickCpp::setDesktopLogFile(path);
}

void configureSdkStandIns() {
    const engine::Settings& s = engine::Settings::instance();
    anysdk::framework::DesktopConfig config;
    config.userPlugin = s.getBool("anysdk_user_plugin", false);
    config.analyticsPlugin = s.getBool("anysdk_analytics_plugin", false);
    config.userFunctions = splitNames(s.getString("anysdk_user_functions"));
    config.loginResult = static_cast<int>(s.getInt("anysdk_login_result", anysdk::framework::kLoginSuccess));
    config.loginMessage = s.getString("anysdk_login_message");
    config.userId = s.getString("anysdk_user_id");
    config.channelId = s.getString("anysdk_channel_id");
    config.analyticsLogPath = analyticsLogPath();
    // Tasks from the plug-in side are passed on to the main thread.
    config.deliver = [](std::function<void()> task) { engine::runOnMainThread(std::move(task)); };
    anysdk::framework::AgentManager::getInstance()->setDesktopConfig(std::move(config));
    configureAnalyticsLog();
}

}  // namespace varn
