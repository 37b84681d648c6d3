// Script surface of the per-node scheduler.
#include "effects/CCSchedulerExt.h"
#include "engine/actions/ActionManager.h"
#include "engine/script/LuaBinding.h"
#include "script/luaVarn.h"

namespace varn {

void bindSchedulerExt(engine::script::Module& m) {
    m.klass<CCSchedulerExt>("CCSchedulerExt").base<engine::Scheduler>()
        .fn("create", &CCSchedulerExt::create)
        .fn("remove", &CCSchedulerExt::remove)
        .fn("onCallUpdate", &CCSchedulerExt::onCallUpdate)
        .fn("getActionManager", &CCSchedulerExt::getActionManager);
}

}  // namespace varn
