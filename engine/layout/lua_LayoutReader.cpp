#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// LayoutReader: reads node graphs from layout files.
///   readNodeGraphFromFile: nil when the file does not read; getErrors lists why.
void bindLayoutReader(lua_State* L) {
    Module(L).klass<LayoutReader>("LayoutReader").base<Ref>()
        .fn("create", [] { return LayoutReader::create(); })
        .fn("create", [](NodeLoaderLibrary* library) { return LayoutReader::create(library); })
        .method("readNodeGraphFromFile", [](LayoutReader* self, const std::string& file) {
            return self->readNodeGraphFromFile(file);
        })
        .fn("getAnimationManager", &LayoutReader::getAnimationManager)
        .fn("getNodeLoaderLibrary", &LayoutReader::getNodeLoaderLibrary)
        .fn("setResolutionScale", &LayoutReader::setResolutionScale)
        .fn("getResolutionScale", &LayoutReader::getResolutionScale)
        .method("getErrors", [](LayoutReader* self) { return self->errors(); })
        .method("getOwnerOutletNames", [](LayoutReader* self) { return self->getOwnerOutletNames(); })
        .fn("getOwnerOutletNodes", &LayoutReader::getOwnerOutletNodes)
        .method("getOwnerCallbackNames", [](LayoutReader* self) { return self->getOwnerCallbackNames(); })
        .fn("getOwnerCallbackNodes", &LayoutReader::getOwnerCallbackNodes);
}

}  // namespace engine::script
