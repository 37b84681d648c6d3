#include "engine/layout/NodeLoader.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// NodeLoaderLibrary: the node loaders by class name.
void bindNodeLoaderLibrary(lua_State* L) {
    Module(L).klass<NodeLoaderLibrary>("NodeLoaderLibrary").base<Ref>()
        .fn("sharedNodeLoaderLibrary", &NodeLoaderLibrary::sharedNodeLoaderLibrary)
        .fn("newDefaultNodeLoaderLibrary", &NodeLoaderLibrary::newDefaultNodeLoaderLibrary)
        .fn("unregisterNodeLoader", &NodeLoaderLibrary::unregisterNodeLoader)
        .fn("getNodeLoader", &NodeLoaderLibrary::getNodeLoader)
        .fn("classNames", &NodeLoaderLibrary::classNames);
}

}  // namespace engine::script
