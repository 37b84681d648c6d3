/*
 * Lays a process-wide override, kept in a function-local static built on first use, over a config
 * copy that belongs to the caller alone.
 */
#include "platform/ChannelConfig.h"

namespace varn {
namespace {
std::string& userSub() {
    static std::string sub;
    return sub;
}
}  // namespace

AppVersionConfig readChannelVersionConfig() {
    AppVersionConfig config = hostServices().readVersionConfig();
    if (!userSub().empty()) config.sub = userSub();
    return config;
}

void setUserSubChannel(const std::string& sub) { userSub() = sub; }
std::string userSubChannel() { return userSub(); }

}  // namespace varn
