// Script surface of the platform manager: VeZOVAZOvazudu:getInstance() and
// its account, analytics, channel, bridge and effect-quality operations.
#include "engine/script/LuaBinding.h"
#include "platform/VeZOVAZOvazudu.h"
#include "script/luaVarn.h"

namespace varn {

void bindVeZOVAZOvazudu(engine::script::Module& m) {
    using V = VeZOVAZOvazudu;
    m.klass<V>("VeZOVAZOvazudu")
        .fn("getInstance", &V::getInstance)
        .fn("purge", &V::purge)
        .fn("loadPlugins", &V::loadPlugins)
        .fn("unloadPlugins", &V::unloadPlugins)
        .fn("getUpdateChannel", &V::getUpdateChannel)
        .fn("getUpdateSubChannel", &V::getUpdateSubChannel)
        .fn("setUpdateSubChannel", &V::setUpdateSubChannel)
        .fn("getChannelId", &V::getChannelId)
        .fn("getUserId", &V::getUserId)
        .fn("isAnySDKPlugin", &V::isAnySDKPlugin)
        .fn("isThirdPlatformSDK", &V::isThirdPlatformSDK)
        .fn("isFbi", &V::isFbi)
        .fn("getVersion", &V::getVersion)
        .fn("enterPlatform", &V::enterPlatform)
        .fn("showToolBar", &V::showToolBar)
        .fn("hideToolBar", &V::hideToolBar)
        .fn("setGameEffectQualityLv", &V::setGameEffectQualityLv)
        .fn("getGameEffectQualityLv", &V::getGameEffectQualityLv)
        .fn("login", &V::login)
        .fn("logout", &V::logout)
        .fn("isLogined", &V::isLogined)
        .fn("pause", &V::pause)
        .fn("exit", &V::exit)
        .fn("destroy", &V::destroy)
        .fn("isSupportFunction", &V::isSupportFunction)
        .fn("callFunc", &V::callFunc)
        .fn("setDebugMode", &V::setDebugMode)
        .fn("startAnalyticsSession", &V::startAnalyticsSession)
        .fn("stopAnalyticsSession", &V::stopAnalyticsSession)
        .method("loadEvent", [](V* v, const std::string& name) { v->loadEvent(name); })
        .method("loadEvent", [](V* v, const std::string& name, const std::string& json) { v->loadEvent(name, json); })
        .fn("setSessionContinueMillis", &V::setSessionContinueMillis)
        .fn("setAccount", &V::setAccount)
        .fn("onOpenURL", &V::onOpenURL)
        .fn("onCopyToClipboard", &V::onCopyToClipboard)
        .fn("onJsonToNative", &V::onJsonToNative)
        .fn("onShowLogin", &V::onShowLogin)
        .fn("onGetToken", &V::onGetToken)
        .fn("onShowToast", &V::onShowToast)
        .fn("onGameNotify", &V::onGameNotify)
        .fn("onSetAccountInfo", &V::onSetAccountInfo)
        .fn("onLogout", &V::onLogout)
        .fn("onRelogin", &V::onRelogin)
        .fn("onGetNativeVariable", &V::onGetNativeVariable);
}

}  // namespace varn
