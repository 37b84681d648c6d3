#include "effects/CCSchedulerExt.h"

#include "engine/actions/ActionManager.h"

namespace varn {

CCSchedulerExt* CCSchedulerExt::create() {
    auto* scheduler = new CCSchedulerExt();
    engine::ActionManager* manager = engine::ActionManager::create();
    scheduler->actionManager = manager;
    scheduler->scheduleUpdate(manager, kPrioritySystem, false, [manager](float dt) { manager->update(dt); });
    return scheduler;
}

void CCSchedulerExt::remove(CCSchedulerExt* scheduler) {
    if (!scheduler) return;
    if (engine::ActionManager* manager = scheduler->actionManager) {
        // Nodes may keep the scheduler alive: it must not tick a freed manager.
        scheduler->unscheduleUpdate(manager);
        manager->release();
    }
    scheduler->actionManager = nullptr;
    scheduler->release();
}

}  // namespace varn
