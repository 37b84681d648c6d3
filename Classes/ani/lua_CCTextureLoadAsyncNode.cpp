// Script surface of the asynchronous texture load.
#include "ani/CCTextureLoadAsyncNode.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

void bindTextureLoadAsyncNode(engine::script::Module& m) {
    using an::CCTextureLoadAsyncNode;
    // Path and handler are both given to create, so the script has no separate load call to make;
    // the lambda reduces the handler to its id.
    m.klass<CCTextureLoadAsyncNode>("CCTextureLoadAsyncNode").base<engine::Node>()
        .fn("create", [](const std::string& path, engine::script::Handler handler) {
            return CCTextureLoadAsyncNode::create(path, handler.id);
        });
}

}  // namespace varn
