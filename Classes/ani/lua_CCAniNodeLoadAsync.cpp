#include "ani/CCAniNodeLoadAsync.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// CCAniNodeLoadAsync: reports an animation folder as ready to a script handler, from the
/// frame loop; one load is in flight at a time (a second overwrites the first).
void bindAniNodeLoadAsync(engine::script::Module& m) {
    using an::CCAniNodeLoadAsync;
    // The cast picks the overload of create without arguments. A script therefore makes the node
    // first and gives the path and handler to load afterwards.
    m.klass<CCAniNodeLoadAsync>("CCAniNodeLoadAsync").base<engine::Node>()
        .fn("create", static_cast<CCAniNodeLoadAsync* (*)()>(&CCAniNodeLoadAsync::create))
        .method("load", [](CCAniNodeLoadAsync* n, const std::string& path, engine::script::Handler handler) {
            // Only the handler's id reaches the node.
            n->load(path, handler.id);
        });
}

}  // namespace varn
