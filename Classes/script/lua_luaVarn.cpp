#include "script/luaVarn.h"

#include "engine/script/LuaBinding.h"
#include "script/LuaSystem.h"

namespace varn {
namespace {

// In registration order.
const BindingTable kLuaVarnTables[] = {
    bindIntArray,
    bindCStr,
    bindStringMap,
    bindWorld,
    bindGameFunctions,
    bindGameConstants,
    bindGameAPIServer,
    bindGameAPI,
    bindAudio,
    bindNodeHelpers,
    bindCCScrollViewExt,
    bindCCBProxyExt,
    bindAniNode,
    bindAniNodeLoadAsync,
    bindTextureLoadAsyncNode,
    bindCCAniSprite,
    bindVeZOVAZOvazudu,
    bindWebView,
    bindKESOLogin,
    bindPlatformFunctions,
    bindUpdateLayer,
    bindCAPackageManager,
    bindCResPackManager,
    bindSpriteBlur,
    bindSpriteBlur2,
    bindTextureBlur,
    bindArrowBezier,
    bindSchedulerExt,
    bindBlade,
};

}  // namespace
}  // namespace varn

// Returns 0 because no Lua values are handed back; scripts reach the bindings through what the
// tables registered on L.
extern "C" int tolua_luaVarn_open(lua_State* L) {
    engine::script::Module m(L);
    for (varn::BindingTable table : varn::kLuaVarnTables) table(m);
    return 0;
}

// Default visibility keeps this symbol exported even in a build that hides symbols, so Lua's C
// loader can look it up by its luaopen_ name.
extern "C" __attribute__((visibility("default"))) int luaopen_luaVarn(lua_State* L) { return tolua_luaVarn_open(L); }
