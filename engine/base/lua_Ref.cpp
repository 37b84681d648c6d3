#include "engine/base/Log.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

void scriptRetain(Ref* self) {
    self->retain();
    ++self->scriptRetains;
}

void scriptRelease(Ref* self) {
    if (self->scriptRetains == 0) {
        log("[LUA ERROR] release refused: the script holds no reference of its own to this object (retain first)");
        return;
    }
    --self->scriptRetains;
    self->release();
}

Ref* scriptAutorelease(Ref* self) {
    if (self->scriptRetains == 0) {
        log("[LUA ERROR] autorelease refused: the script holds no reference of its own to this object (retain first)");
        return self;
    }
    --self->scriptRetains;
    return self->autorelease();
}

}  // namespace

/// Ref: the reference counting every engine object shares.
///   retain: takes a reference of the script's own.
///   release, autorelease: give back only a reference the script took with retain; any
///     other is refused and logged (the scene graph's, the actions' and the pool's
///     references are not the script's to drop).
///   getReferenceCount: leaves out the hold of the call itself.
void bindRef(lua_State* L) {
    Module(L).klass<Ref>("Ref")
        .method("retain", &scriptRetain)
        .method("release", &scriptRelease)
        .method("autorelease", &scriptAutorelease)
        // Every method call holds its object while it runs: that reference
        // is not counted.
        .method("getReferenceCount", [](Ref* self) { return self->referenceCount() - 1; })
        .method("getObjectId", [](Ref* self) { return static_cast<double>(self->objectId()); });
}

}  // namespace engine::script
