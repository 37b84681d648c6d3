#pragma once
// Configures the desktop stand-ins of the plug-in framework and the
// analytics SDK from the application's settings:
//   anysdk_user_plugin, anysdk_analytics_plugin   whether each plug-in loads
//   anysdk_user_functions                         comma-separated names the user plug-in supports
//   anysdk_login_result, anysdk_login_message     what a login answers (code, message)
//   anysdk_user_id                                the user id once logged in
//   anysdk_channel_id                             the framework's channel id
//   analytics_log                                 file under the writable path that analytics
//                                                 calls of both SDKs are appended to ("" = none)
// Listener answers are delivered on the main thread at the next frame.
namespace varn {

void configureSdkStandIns();
// Only the analytics SDK's log file (its functions are called without any
// set-up of the manager).
void configureAnalyticsLog();

}  // namespace varn
