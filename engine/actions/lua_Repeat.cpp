// Script surface of the composite actions. Sequence and Spawn take their
// actions as a list or as up to ten arguments; nil entries are skipped.
#include "engine/actions/CompositeActions.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

using Step = std::optional<FiniteTimeAction*>;

std::vector<FiniteTimeAction*> collect(FiniteTimeAction* first, std::initializer_list<Step> rest) {
    std::vector<FiniteTimeAction*> actions{first};
    for (const Step& s : rest) actions.push_back(s.value_or(nullptr));
    return actions;
}

template <class Composite>
void bindComposite(Module& m, const char* name) {
    m.klass<Composite>(name).template base<IntervalAction>()
        .fn("create", [](const std::vector<FiniteTimeAction*>& actions) { return Composite::create(actions); })
        .fn("create", [](FiniteTimeAction* a, Step b, Step c, Step d, Step e, Step f, Step g, Step h, Step i, Step j) {
            return Composite::create(collect(a, {b, c, d, e, f, g, h, i, j}));
        });
}

}  // namespace

void bindCompositeActions(lua_State* L) {
    Module m(L);
    bindComposite<Sequence>(m, "Sequence");
    bindComposite<Spawn>(m, "Spawn");
    m.klass<Repeat>("Repeat").base<IntervalAction>()
        .method("getInnerAction", [](Repeat* self) { return self->getInnerAction(); })
        .fn("getTimes", &Repeat::getTimes)
        .fn("create", [](FiniteTimeAction* action, unsigned times) {
            return action ? Repeat::create(action, times) : nullptr;
        });
    m.klass<RepeatForever>("RepeatForever").base<Action>()
        .method("getInnerAction", [](RepeatForever* self) { return self->getInnerAction(); })
        .fn("create", [](IntervalAction* action) { return action ? RepeatForever::create(action) : nullptr; });
}

}  // namespace engine::script
