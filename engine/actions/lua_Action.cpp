#include "engine/actions/Action.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// Action: what a node runs; the base of every action.
///   startWithTarget: a nil target is ignored.
///   stop, step, update: do nothing on an action that was never started.
void bindAction(lua_State* L) {
    Module(L).klass<Action>("Action").base<Ref>()
        .constant("kInvalidTag", Action::kInvalidTag)
        .method("clone", [](Action* self) { return self->clone(); })
        // Stepping an action that has no target would act on nothing (and
        // crash in the action): those calls need a started action.
        .method("startWithTarget", [](Action* self, Node* target) { if (target) self->startWithTarget(target); })
        .method("stop", [](Action* self) { if (self->getTarget()) self->stop(); })
        .method("step", [](Action* self, float dt) { if (self->getTarget()) self->step(dt); })
        .method("update", [](Action* self, float t) { if (self->getTarget()) self->update(t); })
        .fn("isDone", &Action::isDone)
        .fn("getTarget", &Action::getTarget)
        .fn("getOriginalTarget", &Action::getOriginalTarget)
        .fn("getTag", &Action::getTag)
        .fn("setTag", &Action::setTag);
}

}  // namespace engine::script
