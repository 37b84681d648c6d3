// Script surface of Ref: the reference counting every engine object shares.
// A script that gives up the last reference while the autorelease pool
// still holds it would make the pool free a dead object at the end of the
// frame; such a release (or autorelease) is refused and logged instead.
#include "engine/base/Log.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/bindings/EngineBindings.h"

namespace engine::script {

namespace {

bool onlyThePoolOwns(Ref* object) {
    return object->referenceCount() == 1 && AutoreleasePool::current().contains(object);
}

void scriptRelease(Ref* self) {
    if (onlyThePoolOwns(self)) {
        log("[LUA ERROR] release refused: the object's only reference belongs to the autorelease pool");
        return;
    }
    self->release();
}

Ref* scriptAutorelease(Ref* self) {
    if (onlyThePoolOwns(self)) {
        log("[LUA ERROR] autorelease refused: the object is already in the autorelease pool");
        return self;
    }
    return self->autorelease();
}

}  // namespace

void bindRef(lua_State* L) {
    Module(L).klass<Ref>("Ref")
        .fn("retain", &Ref::retain)
        .method("release", &scriptRelease)
        .method("autorelease", &scriptAutorelease)
        .fn("getReferenceCount", &Ref::referenceCount)
        .method("getObjectId", [](Ref* self) { return static_cast<double>(self->objectId()); });
}

}  // namespace engine::script
