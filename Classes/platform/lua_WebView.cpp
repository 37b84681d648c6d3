#include "platform/WebView.h"
#include "platform/lua_WebLayer.h"
#include "script/luaVarn.h"

namespace varn {

/// WebView: a layer that places the plug-in web view; each new one makes its view the
/// current one, which receives the page's messages.
///   create: (position, size, function): placed in design coordinates, the lower-left corner
///     at position; the function gets the page's messages.
void bindWebView(engine::script::Module& m) { bindWebLayer<WebView>(m, "WebView"); }

}  // namespace varn
