// Script surface of Scheduler: script entries call their handler with dt.
// The entry owns its handler; unscheduling the entry releases it.
#include <map>
#include <utility>

#include "engine/base/Values.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/base/HandlerOwner.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/bindings/EngineBindings.h"

namespace engine::script {

namespace {

// Handlers of the live script entries, by scheduler and entry id.
std::map<std::pair<const Scheduler*, int>, int>& entryHandlers() {
    // Ordered by scheduler first, so one scheduler's entries lie side by side;
    // removeAllScriptEntries relies on this.
    static std::map<std::pair<const Scheduler*, int>, int> handlers;
    return handlers;
}

// Runs for each firing of a script entry, with dt boxed as the only argument. Without an active
// engine the firing is dropped.
void callScriptEntry(int handler, float dt) {
    ScriptEngine* engine = activeScriptEngine();
    if (!engine) return;
    Array* args = Array::create();
    args->addObject(Float::create(dt));
    engine->executeWithArgs(handler, args);
}

// Sets the callback on each call, so a scheduler needs no set-up before its first script entry.
// The handler id is noted under the new entry, which is how it is found again for release. An
// omitted `paused` means running.
int scheduleScriptFunc(Scheduler* self, Handler handler, float interval, std::optional<bool> paused) {
    self->setScriptCallback(&callScriptEntry);
    int entry = self->scheduleScriptFunc(handler.id, interval, paused.value_or(false));
    entryHandlers()[{self, entry}] = handler.id;
    return entry;
}

// An entry not in the map is ignored, so unscheduling twice releases the handler once. The map
// entry goes even when no engine is active.
void releaseEntryHandler(const Scheduler* scheduler, int entry) {
    auto it = entryHandlers().find({scheduler, entry});
    if (it == entryHandlers().end()) return;
    if (ScriptEngine* engine = activeScriptEngine()) engine->releaseHandler(it->second);
    entryHandlers().erase(it);
}

// The scheduler drops the entry first, while its handler id still names a function.
void unscheduleScriptEntry(Scheduler* self, int entry) {
    self->unscheduleScriptEntry(entry);
    releaseEntryHandler(self, entry);
}

void removeAllScriptEntries(Scheduler* self) {
    self->removeAllScriptEntries();
    auto& handlers = entryHandlers();
    // erase returns the next element, which keeps the walk valid while it removes the run
    // belonging to `self`.
    for (auto it = handlers.lower_bound({self, 0}); it != handlers.end() && it->first.first == self;) {
        if (ScriptEngine* engine = activeScriptEngine()) engine->releaseHandler(it->second);
        it = handlers.erase(it);
    }
}

}  // namespace

// The three calls that add or drop script entries go through the helpers above; binding
// Scheduler's own methods would bypass the handler map.
void bindScheduler(lua_State* L) {
    Module(L).klass<Scheduler>("Scheduler").base<Ref>()
        .fn("create", [] { return static_cast<Scheduler*>(Scheduler::create()->autorelease()); })
        .fn("tick", &Scheduler::tick)
        .fn("setTimeScale", &Scheduler::setTimeScale)
        .fn("getTimeScale", &Scheduler::getTimeScale)
        .method("scheduleScriptFunc", &scheduleScriptFunc)
        .method("unscheduleScriptEntry", &unscheduleScriptEntry)
        .method("removeAllScriptEntries", &removeAllScriptEntries)
        .fn("scriptEntryCount", &Scheduler::scriptEntryCount);
}

}  // namespace engine::script
