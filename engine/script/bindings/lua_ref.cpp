// Script surface of Ref: the reference counting every engine object shares.
#include "engine/script/LuaBinding.h"
#include "engine/script/bindings/EngineBindings.h"

namespace engine::script {

void bindRef(lua_State* L) {
    Module(L).klass<Ref>("Ref")
        .fn("retain", &Ref::retain)
        .fn("release", &Ref::release)
        .fn("autorelease", &Ref::autorelease)
        .fn("getReferenceCount", &Ref::referenceCount)
        .method("getObjectId", [](Ref* self) { return static_cast<double>(self->objectId()); });
}

}  // namespace engine::script
