#include <map>
#include <optional>
#include <string>

#include "engine/script/LuaBinding.h"
#include "platform/JavaBridge.h"
#include "platform/SdkStandIns.h"
#include "script/AuxiliaryTypes.h"
#include "script/luaVarn.h"
#include "umeng/MobClickCpp.h"

namespace varn {
namespace {

using umeng::MobClickCpp;

// The analytics SDK is called without any set-up of its own: its log
// follows the current settings and writable path.
void ready() { configureAnalyticsLog(); }

void eventWithLabel(const char* id, std::optional<std::string> label) {
    ready();
    MobClickCpp::event(id, label ? label->c_str() : nullptr);
}

void eventWithMap(const char* id, StringMap* attributes, std::optional<int> counter) {
    ready();
    if (!attributes) {
        MobClickCpp::event(id, static_cast<const char*>(nullptr));
        return;
    }
    std::map<std::string, std::string> copy = attributes->entries();
    MobClickCpp::event(id, &copy, counter.value_or(0));
}

}  // namespace

/// PlatformFunctions: the device id and the analytics SDK glue (each umeng_* passes its
/// arguments to the MobClickCpp function of the same name).
void bindPlatformFunctions(engine::script::Module& m) {
    m.fn("amazon_get_udid", [] { return getUUID(); })
        .fn("umeng_setLogEnabled", [](bool on) { ready(); MobClickCpp::setLogEnabled(on); })
        .fn("umeng_event", &eventWithLabel)
        .fn("umeng_event", &eventWithMap)
        .fn("umeng_beginLogPageView", [](const char* page) { ready(); MobClickCpp::beginLogPageView(page); })
        .fn("umeng_endLogPageView", [](const char* page) { ready(); MobClickCpp::endLogPageView(page); })
        .fn("umeng_setUserLevel", [](int level) { ready(); MobClickCpp::setUserLevel(level); })
        .fn("umeng_startLevel", [](const char* level) { ready(); MobClickCpp::startLevel(level); })
        .fn("umeng_finishLevel", [](const char* level) { ready(); MobClickCpp::finishLevel(level); })
        .fn("umeng_failLevel", [](const char* level) { ready(); MobClickCpp::failLevel(level); })
        .fn("umeng_use", [](const char* item, int amount, double price) {
            ready(); MobClickCpp::use(item, amount, price);
        })
        .fn("umeng_bonus", [](double coin, int source) { ready(); MobClickCpp::bonus(coin, source); })
        .fn("umeng_bonus", [](const char* item, int amount, double price, int source) {
            ready(); MobClickCpp::bonus(item, amount, price, source);
        });
}

}  // namespace varn
