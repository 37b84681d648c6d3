// Script surface of the web view and the web login layer: the same nine
// functions on each. Handlers are Lua functions owned by the layer.
#include "engine/scene/Layer.h"
#include "engine/script/LuaBinding.h"
#include "platform/KESOLogin.h"
#include "platform/WebView.h"
#include "script/luaVarn.h"

namespace varn {
namespace {

template <class T>
void bindWebLayer(engine::script::Module& m, const char* name) {
    using engine::Size;
    using engine::Vec2;
    using engine::script::Handler;
    m.klass<T>(name)
        .template base<engine::Layer>()
        .fn("create", [](const Vec2& p, const Size& s, Handler h) { return T::create(p, s, h.id); })
        .fn("setWebViewPosition", &T::setWebViewPosition)
        .fn("getWebViewPosition", &T::getWebViewPosition)
        .fn("setWebViewSize", &T::setWebViewSize)
        .fn("getWebViewSize", &T::getWebViewSize)
        .fn("setRect", &T::setRect)
        .fn("setWebViewVisible", &T::setWebViewVisible)
        .fn("loadUrl", &T::loadUrl)
        .fn("destroyWebView", &T::destroyWebView);
}

}  // namespace

void bindWebView(engine::script::Module& m) { bindWebLayer<WebView>(m, "WebView"); }
void bindKESOLogin(engine::script::Module& m) { bindWebLayer<KESOLogin>(m, "KESOLogin"); }

}  // namespace varn
