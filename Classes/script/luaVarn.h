#pragma once
// The game's binding module: every native class, global function and
// constant that scripts reach. Opened once per Lua state by LuaSystem::init.
//
// Each class has one registration table (a function taking the binding
// helper's module) in lua_<ScriptName>.cpp beside the class, with a doc
// block before it (docs/script-reference.md is made from them);
// tolua_luaVarn_open calls them in the order of kLuaVarnTables
// (lua_luaVarn.cpp). A subsystem adds a class by declaring its table here
// and listing it there.
#include <lua.hpp>

namespace engine::script {
class Module;
}

namespace varn {

using BindingTable = void (*)(engine::script::Module& m);

void bindIntArray(engine::script::Module& m);             // script/lua_intArray_t.cpp
void bindCStr(engine::script::Module& m);                 // script/lua_cStr_t.cpp
void bindStringMap(engine::script::Module& m);            // script/lua_StringMap.cpp
void bindWorld(engine::script::Module& m);                // host/lua_World.cpp
void bindGameFunctions(engine::script::Module& m);        // script/lua_GameFunctions.cpp (global functions)
void bindGameConstants(engine::script::Module& m);        // script/lua_GameConstants.cpp (global numbers)
void bindGameAPIServer(engine::script::Module& m);        // api/lua_GameAPIServer.cpp
void bindGameAPI(engine::script::Module& m);              // api/lua_GameAPI.cpp
void bindAudio(engine::script::Module& m);                // audio/lua_FmodAudioEngine.cpp
void bindNodeHelpers(engine::script::Module& m);          // effects/lua_NodeHelpers.cpp (global functions)
void bindCCScrollViewExt(engine::script::Module& m);      // effects/lua_CCScrollViewExt.cpp
void bindCCBProxyExt(engine::script::Module& m);          // effects/lua_CCBProxyExt.cpp (with CheckTimeline, GetTimelineDuration)
void bindAniNode(engine::script::Module& m);              // ani/lua_CCAniNode.cpp
void bindAniNodeLoadAsync(engine::script::Module& m);     // ani/lua_CCAniNodeLoadAsync.cpp
void bindTextureLoadAsyncNode(engine::script::Module& m); // ani/lua_CCTextureLoadAsyncNode.cpp
void bindCCAniSprite(engine::script::Module& m);          // ani/lua_CCAniSprite.cpp
void bindVeZOVAZOvazudu(engine::script::Module& m);       // platform/lua_VeZOVAZOvazudu.cpp
void bindWebView(engine::script::Module& m);              // platform/lua_WebView.cpp
void bindKESOLogin(engine::script::Module& m);            // platform/lua_KESOLogin.cpp
void bindPlatformFunctions(engine::script::Module& m);    // platform/lua_PlatformFunctions.cpp (amazon_get_udid, umeng_*)
void bindUpdateLayer(engine::script::Module& m);          // update/lua_UpdateLayer.cpp
void bindCAPackageManager(engine::script::Module& m);     // pack/lua_CAPackageManager.cpp
void bindCResPackManager(engine::script::Module& m);      // pack/lua_CResPackManager.cpp
void bindSpriteBlur(engine::script::Module& m);           // effects/lua_SpriteBlur.cpp (also the captures)
void bindSpriteBlur2(engine::script::Module& m);          // effects/lua_SpriteBlur2.cpp
void bindTextureBlur(engine::script::Module& m);          // effects/lua_TextureBlur.cpp
void bindArrowBezier(engine::script::Module& m);          // effects/lua_CCArrowBezier.cpp
void bindSchedulerExt(engine::script::Module& m);         // effects/lua_CCSchedulerExt.cpp
void bindBlade(engine::script::Module& m);                // effects/lua_CCBlade.cpp

}  // namespace varn

extern "C" int tolua_luaVarn_open(lua_State* L);
