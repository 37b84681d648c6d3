#include "engine/script/LuaBinding.h"
#include "platform/VeZOVAZOvazudu.h"
#include "script/luaVarn.h"

namespace varn {
namespace {

using V = VeZOVAZOvazudu;

// Wraps a method so that it can be bound for scripts. The lambda takes the userdata's object as
// its first parameter, as the binding expects, but leaves it unnamed and unused, since that
// pointer may be stale after a purge. The return and parameter types are deduced from the method
// pointer, so the binding sees the method's own signature.
template <class R, class... A>
auto current(R (V::*op)(A...)) {
    // Looks the instance up at the time of the call, and getInstance() creates one if purge()
    // removed the last. For example, a script that sets the quality level to 1, purges and then
    // reads the level through its old userdata gets the default 3.
    return [op](V*, A... args) -> R { return (V::getInstance()->*op)(args...); };
}
// A pointer to a const method has a different type and does not match the template above.
// getGameEffectQualityLv is bound through this one.
template <class R, class... A>
auto current(R (V::*op)(A...) const) {
    return [op](V*, A... args) -> R { return (V::getInstance()->*op)(args...); };
}

}  // namespace

/// VeZOVAZOvazudu: the platform manager: account, analytics, channel, bridge and
/// effect-quality operations. Scripts keep its userdata (a plain one, not tracked), also
/// across VeZOVAZOvazudu:purge(): every method acts on the instance of the moment.
void bindVeZOVAZOvazudu(engine::script::Module& m) {
    using LoadEvent = void (V::*)(const std::string&);
    using LoadEventWithJson = void (V::*)(const std::string&, const std::string&);
    // getInstance and purge are static, so they are bound directly. A new instance method should
    // go through current(); bound directly, it would run on the object its userdata was made for,
    // even after that was deleted.
    m.klass<V>("VeZOVAZOvazudu")
        .fn("getInstance", &V::getInstance)
        .fn("purge", &V::purge)
        .method("loadPlugins", current(&V::loadPlugins))
        .method("unloadPlugins", current(&V::unloadPlugins))
        .method("getUpdateChannel", current(&V::getUpdateChannel))
        .method("getUpdateSubChannel", current(&V::getUpdateSubChannel))
        .method("setUpdateSubChannel", current(&V::setUpdateSubChannel))
        .method("getChannelId", current(&V::getChannelId))
        .method("getUserId", current(&V::getUserId))
        .method("isAnySDKPlugin", current(&V::isAnySDKPlugin))
        .method("isThirdPlatformSDK", current(&V::isThirdPlatformSDK))
        .method("isFbi", current(&V::isFbi))
        .method("getVersion", current(&V::getVersion))
        .method("enterPlatform", current(&V::enterPlatform))
        .method("showToolBar", current(&V::showToolBar))
        .method("hideToolBar", current(&V::hideToolBar))
        .method("setGameEffectQualityLv", current(&V::setGameEffectQualityLv))
        .method("getGameEffectQualityLv", current(&V::getGameEffectQualityLv))
        .method("login", current(&V::login))
        .method("logout", current(&V::logout))
        .method("isLogined", current(&V::isLogined))
        .method("pause", current(&V::pause))
        .method("exit", current(&V::exit))
        .method("destroy", current(&V::destroy))
        .method("isSupportFunction", current(&V::isSupportFunction))
        .method("callFunc", current(&V::callFunc))
        .method("setDebugMode", current(&V::setDebugMode))
        .method("startAnalyticsSession", current(&V::startAnalyticsSession))
        .method("stopAnalyticsSession", current(&V::stopAnalyticsSession))
        .method("loadEvent", current(static_cast<LoadEvent>(&V::loadEvent)))
        .method("loadEvent", current(static_cast<LoadEventWithJson>(&V::loadEvent)))
        .method("setSessionContinueMillis", current(&V::setSessionContinueMillis))
        .method("setAccount", current(&V::setAccount))
        .method("onOpenURL", current(&V::onOpenURL))
        .method("onCopyToClipboard", current(&V::onCopyToClipboard))
        .method("onJsonToNative", current(&V::onJsonToNative))
        .method("onShowLogin", current(&V::onShowLogin))
        .method("onGetToken", current(&V::onGetToken))
        .method("onShowToast", current(&V::onShowToast))
        .method("onGameNotify", current(&V::onGameNotify))
        .method("onSetAccountInfo", current(&V::onSetAccountInfo))
        .method("onLogout", current(&V::onLogout))
        .method("onRelogin", current(&V::onRelogin))
        .method("onGetNativeVariable", current(&V::onGetNativeVariable));
}

}  // namespace varn
