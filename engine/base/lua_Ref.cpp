// Script surface of Ref: the reference counting every engine object shares.
// A script may give back only the references it took with retain(): the
// references of the scene graph, of actions and of the autorelease pool are
// not its to drop (the next draw or drain would reach a freed object). Any
// other release (or autorelease) is refused and logged.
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
