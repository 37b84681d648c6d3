#include "ani/CCTextureLoadAsyncNode.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

/// CCTextureLoadAsyncNode: reports when a texture has loaded in the background.
void bindTextureLoadAsyncNode(engine::script::Module& m) {
    using an::CCTextureLoadAsyncNode;
    m.klass<CCTextureLoadAsyncNode>("CCTextureLoadAsyncNode").base<engine::Node>()
        .fn("create", [](const std::string& path, engine::script::Handler handler) {
            return CCTextureLoadAsyncNode::create(path, handler.id);
        });
}

}  // namespace varn
