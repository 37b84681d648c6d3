#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/scene/Node.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

/// ActionManager: runs the actions of its targets.
///   addAction, removeAllActionsFromTarget, removeActionByTag, pauseTarget, resumeTarget: a nil
///     action or target is ignored.
///   update: refuses a call from one of its actions ("the manager is already updating").
void bindActionManager(lua_State* L) {
    Module(L).klass<ActionManager>("ActionManager").base<Ref>()
        .fn("create", [] { return static_cast<ActionManager*>(ActionManager::create()->autorelease()); })
        .method("addAction", [](ActionManager* self, Action* action, Node* target, std::optional<bool> paused) {
            if (action && target) self->addAction(action, target, paused.value_or(false));
        })
        .fn("removeAllActions", &ActionManager::removeAllActions)
        .method("removeAllActionsFromTarget", [](ActionManager* self, Node* target) {
            if (target) self->removeAllActionsFromTarget(target);
        })
        .method("removeAction", [](ActionManager* self, Action* action) { if (action) self->removeAction(action); })
        .method("removeActionByTag", [](ActionManager* self, int tag, Node* target) {
            if (target) self->removeActionByTag(tag, target);
        })
        .fn("getActionByTag", &ActionManager::getActionByTag)
        .fn("numberOfRunningActionsInTarget", &ActionManager::numberOfRunningActionsInTarget)
        .method("pauseTarget", [](ActionManager* self, Node* target) { if (target) self->pauseTarget(target); })
        .method("resumeTarget", [](ActionManager* self, Node* target) { if (target) self->resumeTarget(target); })
        .fn("isTargetPaused", &ActionManager::isTargetPaused)
        .method("update", [](ActionManager* self, float dt) -> Refusal {
            if (self->isUpdating()) return {"the manager is already updating (called from one of its actions)"};
            self->update(dt);
            return {};
        });
}

}  // namespace engine::script
