#pragma once
// The version configuration as the platform manager reads it, afresh on
// every call: the application's version file through the host's reader,
// with the user-defined sub-channel put in place of sub whenever one is set.
#include <string>

#include "host/HostServices.h"

namespace varn {

AppVersionConfig readChannelVersionConfig();
// The process-wide user-defined sub-channel ("" = none, the file's sub).
void setUserSubChannel(const std::string& sub);
std::string userSubChannel();

}  // namespace varn
