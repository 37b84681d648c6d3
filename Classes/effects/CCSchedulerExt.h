#pragma once
// A clock of its own for a group of nodes: a scheduler with its own action
// manager that the director never ticks. Scripts advance it with
// onCallUpdate(dt) (slowed down, sped up, or not at all while the group is
// frozen) and give it to nodes through their scheduler and action-manager
// setters. Scheduled as an update target elsewhere it does nothing.
#include "engine/scheduler/Scheduler.h"

namespace engine {
class ActionManager;
}

namespace varn {

class CCSchedulerExt : public engine::Scheduler {
public:
    // One reference owned by the caller (not autoreleased); end it with remove.
    static CCSchedulerExt* create();
    // Null does nothing; otherwise releases the action manager and the scheduler.
    static void remove(CCSchedulerExt* scheduler);

    engine::ActionManager* getActionManager() const { return actionManager; }
    // Replaces the manager without touching reference counts.
    void setActionManager(engine::ActionManager* manager) { actionManager = manager; }
    // One tick of dt seconds: the action manager first, then the other
    // update targets and the timers.
    void onCallUpdate(float dt) { tick(dt); }
    void update(float) override {}

protected:
    CCSchedulerExt() = default;
    ~CCSchedulerExt() override = default;

private:
    engine::ActionManager* actionManager = nullptr;  // one reference
};

}  // namespace varn
