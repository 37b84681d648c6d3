#pragma once
// The game's binding module: every native class, global function and
// constant that scripts reach. Opened once per Lua state by LuaSystem::init.
//
// Each class has one registration table (a function taking the binding
// helper's module) in a lua_*.cpp file beside the class; tolua_luaVarn_open
// calls them in the order of kLuaVarnTables (lua_luaVarn.cpp). A subsystem
// adds its classes by declaring its table here and listing it there.
#include <lua.hpp>

namespace engine::script {
class Module;
}

namespace varn {

using BindingTable = void (*)(engine::script::Module& m);

void bindIntArray(engine::script::Module& m);       // script/lua_AuxiliaryTypes.cpp
void bindCStr(engine::script::Module& m);           // script/lua_AuxiliaryTypes.cpp
void bindStringMap(engine::script::Module& m);      // script/lua_AuxiliaryTypes.cpp
void bindWorld(engine::script::Module& m);          // host/lua_World.cpp
void bindGameFunctions(engine::script::Module& m);  // script/lua_GameFunctions.cpp (global functions)
void bindGameConstants(engine::script::Module& m);  // script/lua_GameConstants.cpp (global numbers)
void bindGameAPI(engine::script::Module& m);        // api/lua_GameAPI.cpp
void bindAudio(engine::script::Module& m);          // audio/lua_audio.cpp
void bindNodeHelpers(engine::script::Module& m);     // effects/lua_NodeHelpers.cpp
void bindScrollViewExt(engine::script::Module& m);   // effects/lua_CCScrollViewExt.cpp (with CCBProxyExt, CheckTimeline)
void bindAniNode(engine::script::Module& m);         // ani/lua_CCAniNode.cpp
void bindAniNodeLoadAsync(engine::script::Module& m);       // ani/lua_CCAniNodeLoadAsync.cpp
void bindTextureLoadAsyncNode(engine::script::Module& m);   // ani/lua_CCTextureLoadAsyncNode.cpp
void bindAniFunctions(engine::script::Module& m);    // ani/lua_AniFunctions.cpp
void bindVeZOVAZOvazudu(engine::script::Module& m);     // platform/lua_VeZOVAZOvazudu.cpp
void bindWebView(engine::script::Module& m);            // platform/lua_WebView.cpp
void bindKESOLogin(engine::script::Module& m);          // platform/lua_WebView.cpp
void bindPlatformFunctions(engine::script::Module& m);  // platform/lua_PlatformFunctions.cpp (amazon_get_udid, umeng_*)
void bindUpdateLayer(engine::script::Module& m);    // update/lua_UpdateLayer.cpp
void bindPackages(engine::script::Module& m);       // pack/lua_pack.cpp
void bindSpriteBlur(engine::script::Module& m);     // effects/lua_SpriteBlur.cpp (also the captures)
void bindArrowBezier(engine::script::Module& m);    // effects/lua_CCArrowBezier.cpp
void bindSchedulerExt(engine::script::Module& m);   // effects/lua_CCSchedulerExt.cpp
void bindBlade(engine::script::Module& m);          // effects/lua_CCBlade.cpp

}  // namespace varn

extern "C" int tolua_luaVarn_open(lua_State* L);
