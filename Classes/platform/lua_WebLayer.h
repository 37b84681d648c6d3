#pragma once
// The web view and the web login layer share one script surface: the same
// nine functions on each. Handlers are Lua functions owned by the layer.
#include "engine/scene/Layer.h"
#include "engine/script/LuaBinding.h"

namespace varn {

template <class T>
void bindWebLayer(engine::script::Module& m, const char* name, const char* file = __builtin_FILE()) {
    using engine::Size;
    using engine::Vec2;
    using engine::script::Handler;
    m.klass<T>(name, file)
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

}  // namespace varn
