#include "engine/base/Values.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/base/HandlerOwner.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/EngineBindings.h"

namespace engine::script {

namespace {

void callScriptEntry(int handler, float dt) {
    ScriptEngine* engine = activeScriptEngine();
    if (!engine) return;
    Array* args = Array::create();
    args->addObject(Float::create(dt));
    engine->executeWithArgs(handler, args);
}

// The entry itself owns the handler: it goes with the entry, whether the
// script unschedules it, the host removes every entry (a script reload) or
// the scheduler dies, so no record outlives its entry.
int scheduleScriptFunc(Scheduler* self, Handler handler, float interval, std::optional<bool> paused) {
    self->setScriptCallback(&callScriptEntry);
    return self->scheduleScriptFunc(handler.id, interval, paused.value_or(false), HandlerOwner::share(handler));
}

}  // namespace

/// Scheduler: calls script entries with dt each tick; an entry owns its handler, freeing
/// the entry releases it.
///   tick: refuses a call from inside its own tick ("the scheduler is already ticking").
void bindScheduler(lua_State* L) {
    Module(L).klass<Scheduler>("Scheduler").base<Ref>()
        .fn("create", [] { return static_cast<Scheduler*>(Scheduler::create()->autorelease()); })
        .method("tick", [](Scheduler* self, float dt) -> Refusal {
            if (self->isTicking()) return {"the scheduler is already ticking (called from its own tick)"};
            self->tick(dt);
            return {};
        })
        .fn("setTimeScale", &Scheduler::setTimeScale)
        .fn("getTimeScale", &Scheduler::getTimeScale)
        .method("scheduleScriptFunc", &scheduleScriptFunc)
        .fn("unscheduleScriptEntry", &Scheduler::unscheduleScriptEntry)
        .fn("removeAllScriptEntries", &Scheduler::removeAllScriptEntries)
        .fn("scriptEntryCount", &Scheduler::scriptEntryCount);
}

}  // namespace engine::script
