#include "platform/KESOLogin.h"
#include "platform/lua_WebLayer.h"
#include "script/luaVarn.h"

namespace varn {

/// KESOLogin: the web login layer, with the web view's functions.
void bindKESOLogin(engine::script::Module& m) { bindWebLayer<KESOLogin>(m, "KESOLogin"); }

}  // namespace varn
