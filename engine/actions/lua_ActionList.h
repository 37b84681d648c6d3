#pragma once
// The script form of Sequence and Spawn: their actions as a list or as up to
// ten arguments; nil entries are skipped.
#include "engine/actions/CompositeActions.h"
#include "engine/script/LuaBinding.h"

namespace engine::script {

using ActionStep = std::optional<FiniteTimeAction*>;

inline std::vector<FiniteTimeAction*> actionList(FiniteTimeAction* first, std::initializer_list<ActionStep> rest) {
    std::vector<FiniteTimeAction*> actions{first};
    for (const ActionStep& s : rest) actions.push_back(s.value_or(nullptr));
    return actions;
}

template <class Composite>
void bindActionList(Module& m, const char* name, const char* file = __builtin_FILE()) {
    using Step = ActionStep;
    m.klass<Composite>(name, file).template base<IntervalAction>()
        .fn("create", [](const std::vector<FiniteTimeAction*>& actions) { return Composite::create(actions); })
        .fn("create", [](FiniteTimeAction* a, Step b, Step c, Step d, Step e, Step f, Step g, Step h, Step i, Step j) {
            return Composite::create(actionList(a, {b, c, d, e, f, g, h, i, j}));
        });
}

}  // namespace engine::script
