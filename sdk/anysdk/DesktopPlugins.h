#pragma once
// The desktop user and analytics plug-ins behind AgentManager.
#include <memory>

#include "anysdk/Protocols.h"

namespace anysdk::framework {

class AgentManager;

std::shared_ptr<ProtocolUser> makeDesktopUserPlugin(AgentManager* manager);
std::shared_ptr<ProtocolAnalytics> makeDesktopAnalyticsPlugin(AgentManager* manager);

}  // namespace anysdk::framework
