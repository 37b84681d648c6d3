#include "ani/CCAniNodeLoadAsync.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// CCAniNodeLoadAsync: reports when an animation folder has loaded in the background.
void bindAniNodeLoadAsync(engine::script::Module& m) {
    using an::CCAniNodeLoadAsync;
    m.klass<CCAniNodeLoadAsync>("CCAniNodeLoadAsync").base<engine::Node>()
        .fn("create", static_cast<CCAniNodeLoadAsync* (*)()>(&CCAniNodeLoadAsync::create))
        .method("load", [](CCAniNodeLoadAsync* n, const std::string& path, engine::script::Handler handler) {
            n->load(path, handler.id);
        });
}

}  // namespace varn
