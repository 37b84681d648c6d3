// Script surface of the action base classes.
#include "engine/actions/Action.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

void bindActionBases(lua_State* L) {
    Module m(L);
    m.klass<Action>("Action").base<Ref>()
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
    m.klass<FiniteTimeAction>("FiniteTimeAction").base<Action>()
        .fn("getDuration", &FiniteTimeAction::getDuration)
        .fn("setDuration", &FiniteTimeAction::setDuration);
    m.klass<IntervalAction>("IntervalAction").base<FiniteTimeAction>().fn("getElapsed", &IntervalAction::getElapsed);
    m.klass<InstantAction>("InstantAction").base<FiniteTimeAction>();
}

}  // namespace engine::script
