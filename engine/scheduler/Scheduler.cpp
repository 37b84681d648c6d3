/*
 * Drives per-frame updates, keyed timers and script timers from one tick. Three lists own the
 * entries, while two maps find updates and keyed timers by target through raw pointers. Callbacks
 * may schedule and unschedule freely during a tick, because removal just marks an entry dead and
 * takes it out of its map, and new updates wait in a pending list. compact, run once no tick is in
 * progress, destroys the dead and merges the pending. Targets are used purely as keys, and a set
 * of paused ones also affects what is scheduled for them later.
 */
#include "engine/scheduler/Scheduler.h"

#include <algorithm>

#include "engine/base/KeepAlive.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"

namespace engine {

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// --- update targets ----------------------------------------------------------

void Scheduler::insertUpdate(std::unique_ptr<UpdateEntry> entry) {
    // After every entry of the same or a lower priority: equal priorities run
    // in the order they were scheduled.
    auto at = std::upper_bound(updates_.begin(), updates_.end(), entry->priority,
                               [](int priority, const std::unique_ptr<UpdateEntry>& e) {
                                   // The comparison is strict, so with priorities 0, 0, 5 a new 0
                                   // lands third, just before the 5.
                                   return priority < e->priority;
                               });
    updates_.insert(at, std::move(entry));
}

void Scheduler::scheduleUpdate(const void* target, int priority, bool paused, SchedulerCallback callback) {
    // Keeps one update per target: an earlier one is marked dead before the map entry is pointed
    // at the new one.
    unscheduleUpdate(target);
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    // A target paused earlier stays paused for new entries, even if the caller passes false.
    entry->paused = paused || pausedTargets_.count(target) != 0;
    entry->dead = false;
    entry->callback = std::move(callback);
    // The raw pointer stays valid while the owning pointer moves between lists, since the entry
    // itself does not move.
    updateByTarget_[target] = entry.get();
    // Inserting into updates_ during a tick would shift the entries being walked by index: with
    // index 2 running, an insertion at 0 would push that entry to 3 and run it twice.
    if (tickDepth_ > 0) pendingUpdates_.push_back(std::move(entry));
    else insertUpdate(std::move(entry));
}

void Scheduler::unscheduleUpdate(const void* target) {
    auto it = updateByTarget_.find(target);
    if (it == updateByTarget_.end()) return;
    // Marked first, because erasing the map entry loses the pointer. From then on the target
    // counts as unscheduled, even if the entry object lives until the tick ends.
    it->second->dead = true;
    updateByTarget_.erase(it);
    needsCompact_ = true;
    if (tickDepth_ == 0) compact();
}

bool Scheduler::isUpdateScheduled(const void* target) const { return updateByTarget_.count(target) != 0; }

// --- timers --------------------------------------------------------------------

Scheduler::Timer* Scheduler::findTimer(const void* target, const std::string& key) const {
    auto it = timersByTarget_.find(target);
    if (it == timersByTarget_.end()) return nullptr;
    for (Timer* timer : it->second) {
        if (timer->key == key) return timer;
    }
    return nullptr;
}

void Scheduler::schedule(const void* target, const std::string& key, SchedulerCallback callback,
                         float interval, unsigned repeat, float delay, bool paused) {
    // Same target and key means replacement: the old timer, its elapsed time and its run count are
    // dropped.
    if (Timer* old = findTimer(target, key)) killTimer(old);
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = key;
    timer->scriptEntry = 0;
    timer->handler = 0;
    timer->callback = std::move(callback);
    // An interval of 0, which negative values become, fires on every tick.
    timer->interval = interval < 0 ? 0 : interval;
    timer->delay = delay < 0 ? 0 : delay;
    timer->elapsed = 0;
    timer->repeat = repeat;
    timer->timesRun = 0;
    timer->paused = paused || pausedTargets_.count(target) != 0;
    timer->dead = false;
    // A positive delay replaces the interval for the first run only. With delay 2 and interval
    // 0.5, the first call comes after 2 seconds and later ones 0.5 apart.
    timer->delayPending = timer->delay > 0;
    timersByTarget_[target].push_back(timer.get());
    timers_.push_back(std::move(timer));
}

// Takes a timer out of the look-up table; the object itself goes at the next
// compaction (its callback may be the one running).
void Scheduler::killTimer(Timer* timer) {
    if (timer->dead) return;
    timer->dead = true;
    needsCompact_ = true;
    // Script timers have no target and are not in the map, so marking them dead is enough.
    if (timer->scriptEntry) return;
    auto it = timersByTarget_.find(timer->target);
    if (it == timersByTarget_.end()) return;
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), timer), list.end());
    // Empty lists are removed with their key, so killing a target's last timer invalidates
    // iterators to its map entry.
    if (list.empty()) timersByTarget_.erase(it);
}

void Scheduler::unschedule(const void* target, const std::string& key) {
    if (Timer* timer = findTimer(target, key)) killTimer(timer);
    if (tickDepth_ == 0 && needsCompact_) compact();
}

bool Scheduler::isScheduled(const void* target, const std::string& key) const {
    return findTimer(target, key) != nullptr;
}

void Scheduler::unscheduleAllForTarget(const void* target) {
    auto it = timersByTarget_.find(target);
    if (it != timersByTarget_.end()) {
        // Works on a copy, because killTimer erases from the original list and finally removes it
        // from the map.
        std::vector<Timer*> list = it->second;
        for (Timer* timer : list) killTimer(timer);
    }
    // The pause is forgotten too: whatever is scheduled later for this target starts running
    // unless asked to start paused.
    pausedTargets_.erase(target);
    unscheduleUpdate(target);
    // Still needed after unscheduleUpdate, which returns before compacting when the target has no
    // update.
    if (tickDepth_ == 0 && needsCompact_) compact();
}

void Scheduler::unscheduleAll() {
    for (auto& timer : timers_) killTimer(timer.get());
    for (auto& entry : updates_) {
        // Updates with the system priority survive. Keyed timers have no such exception, and
        // script timers are left to removeAllScriptEntries.
        if (entry->priority != kPrioritySystem && !entry->dead) {
            entry->dead = true;
            updateByTarget_.erase(entry->target);
        }
    }
    for (auto& entry : pendingUpdates_) {
        if (entry->priority != kPrioritySystem && !entry->dead) {
            entry->dead = true;
            updateByTarget_.erase(entry->target);
        }
    }
    needsCompact_ = true;
    if (tickDepth_ == 0) compact();
}

// --- pause ---------------------------------------------------------------------

void Scheduler::pauseTarget(const void* target) {
    // Recorded even when nothing is scheduled for the target, so that later entries start paused.
    pausedTargets_.insert(target);
    auto u = updateByTarget_.find(target);
    if (u != updateByTarget_.end()) u->second->paused = true;
    auto t = timersByTarget_.find(target);
    if (t != timersByTarget_.end()) {
        for (Timer* timer : t->second) timer->paused = true;
    }
}

void Scheduler::resumeTarget(const void* target) {
    pausedTargets_.erase(target);
    auto u = updateByTarget_.find(target);
    if (u != updateByTarget_.end()) u->second->paused = false;
    auto t = timersByTarget_.find(target);
    if (t != timersByTarget_.end()) {
        for (Timer* timer : t->second) timer->paused = false;
    }
}

bool Scheduler::isTargetPaused(const void* target) const {
    if (pausedTargets_.count(target)) return true;
    auto u = updateByTarget_.find(target);
    // Without a recorded pause, the update entry decides, and failing that the first timer. A
    // target with neither is not paused.
    if (u != updateByTarget_.end()) return u->second->paused;
    auto t = timersByTarget_.find(target);
    return t != timersByTarget_.end() && !t->second.empty() && t->second.front()->paused;
}

std::vector<const void*> Scheduler::pauseAllTargets(int minPriority) {
    std::vector<const void*> targets;
    for (auto& [target, entry] : updateByTarget_) {
        // Targets already paused are left out of the result, so resumeTargets does not wake what
        // somebody else had paused.
        if (entry->priority >= minPriority && !entry->paused) targets.push_back(target);
    }
    for (auto& [target, list] : timersByTarget_) {
        // The priority limit applies to updates alone. A target with timers and no update is taken
        // whatever the limit, while one whose update is below the limit keeps its timers running.
        if (!list.empty() && !list.front()->paused && !updateByTarget_.count(target)) targets.push_back(target);
    }
    for (const void* target : targets) pauseTarget(target);
    return targets;
}

void Scheduler::resumeTargets(const std::vector<const void*>& targets) {
    for (const void* target : targets) resumeTarget(target);
}

// --- script entries ----------------------------------------------------------

int Scheduler::scheduleScriptFunc(int handler, float interval, bool paused, std::shared_ptr<void> owner) {
    auto timer = std::make_unique<Timer>();
    timer->owner = std::move(owner);
    // With no target, a script entry is out of reach of pauseTarget and pauseAllTargets; its id is
    // the handle for removing it.
    timer->target = nullptr;
    timer->scriptEntry = nextScriptEntry_++;
    timer->handler = handler;
    timer->interval = interval < 0 ? 0 : interval;
    timer->delay = 0;
    timer->elapsed = 0;
    timer->repeat = kRepeatForever;
    timer->timesRun = 0;
    timer->paused = paused;
    timer->dead = false;
    timer->delayPending = false;
    int id = timer->scriptEntry;
    scriptTimers_.push_back(std::move(timer));
    return id;
}

void Scheduler::unscheduleScriptEntry(int entryId) {
    for (auto& timer : scriptTimers_) {
        if (timer->scriptEntry == entryId) killTimer(timer.get());
    }
    if (tickDepth_ == 0 && needsCompact_) compact();
}

void Scheduler::removeAllScriptEntries() {
    for (auto& timer : scriptTimers_) killTimer(timer.get());
    if (tickDepth_ == 0 && needsCompact_) compact();
}

size_t Scheduler::scriptEntryCount() const {
    return std::count_if(scriptTimers_.begin(), scriptTimers_.end(),
                         [](const std::unique_ptr<Timer>& t) { return !t->dead; });
}

size_t Scheduler::updateCount() const { return updateByTarget_.size(); }

size_t Scheduler::timerCount() const {
    return std::count_if(timers_.begin(), timers_.end(),
                         [](const std::unique_ptr<Timer>& t) { return !t->dead; });
}

// --- the tick --------------------------------------------------------------------

void Scheduler::runTimer(Timer& timer, float dt) {
    timer.elapsed += dt;
    if (timer.delayPending) {
        if (timer.elapsed < timer.delay) return;
        // From the next run on, the interval applies instead of the delay.
        timer.delayPending = false;
    } else if (timer.elapsed < timer.interval) {
        return;
    }
    const float elapsed = timer.elapsed;
    // Time beyond the interval is dropped, not carried over. With interval 1 and ticks of 0.3, the
    // call comes on the fourth tick with 1.2, then counting restarts at 0. One tick of 3.5 gives
    // one call, not three.
    timer.elapsed = 0;
    ++timer.timesRun;
    // Decide before the call: the callback may schedule a fresh timer under
    // the same key, which must survive.
    const bool last = timer.repeat != kRepeatForever && timer.timesRun > timer.repeat;
    // repeat counts the runs after the first: with 2, the third run is the last, as 3 > 2. The
    // killed timer's object remains until compaction, so its callback can still be called below.
    if (last) killTimer(&timer);
    if (timer.scriptEntry) {
        if (scriptCallback_) scriptCallback_(timer.handler, elapsed);
    } else {
        timer.callback(elapsed);
    }
}

void Scheduler::tick(float dt) {
    // A tick inside itself would run the entry that asked for it again, and
    // so on without end.
    if (tickDepth_ > 0) {
        if (!toldNestedTick_) log("Scheduler: a tick from inside its own tick is ignored");
        toldNestedTick_ = true;
        return;
    }
    // Every callback may release this scheduler (a clock removed from its
    // own entry): the tick finishes on a retained self.
    KeepAlive self(this);
    // Drained before tickDepth_ rises and the counts are taken, so an update scheduled by such a
    // task goes straight into updates_ and can run in this tick.
    if (drainsMainThreadTasks_) drainMainThreadTasks();
    dt *= timeScale_;
    ++tickDepth_;
    // Counts taken up front: entries added during the tick wait for the next one.
    const size_t updateCount = updates_.size();
    const size_t timerCount = timers_.size();
    const size_t scriptCount = scriptTimers_.size();
    for (size_t i = 0; i < updateCount; ++i) {
        UpdateEntry& entry = *updates_[i];
        // Checked just before each call, so an entry that an earlier callback removed or paused is
        // skipped within the same tick.
        if (!entry.dead && !entry.paused) entry.callback(dt);
    }
    for (size_t i = 0; i < timerCount; ++i) {
        // Looked up by index each time, because a callback that schedules a timer can make the
        // list reallocate. The reference is to the timer object, which stays put.
        Timer& timer = *timers_[i];
        if (!timer.dead && !timer.paused) runTimer(timer, dt);
    }
    for (size_t i = 0; i < scriptCount; ++i) {
        Timer& timer = *scriptTimers_[i];
        if (!timer.dead && !timer.paused) runTimer(timer, dt);
    }
    --tickDepth_;
    if (tickDepth_ == 0 && (needsCompact_ || !pendingUpdates_.empty())) compact();
}

void Scheduler::compact() {
    needsCompact_ = false;
    // Dead entries are moved out before they are destroyed: destroying a
    // callback may release objects that unschedule themselves.
    std::vector<std::unique_ptr<UpdateEntry>> deadUpdates;
    std::vector<std::unique_ptr<Timer>> deadTimers;
    // Keeps the order of the living: from A, dead B, C it leaves A, C and cuts the list to 2.
    auto sweep = [](auto& list, auto& graveyard) {
        size_t kept = 0;
        for (auto& item : list) {
            if (item->dead) graveyard.push_back(std::move(item));
            else list[kept++] = std::move(item);
        }
        list.resize(kept);
    };
    sweep(updates_, deadUpdates);
    sweep(timers_, deadTimers);
    sweep(scriptTimers_, deadTimers);
    std::vector<std::unique_ptr<UpdateEntry>> pending;
    // Taken over after the sweep and inserted in scheduling order, which keeps equal priorities in
    // that order. An update removed in the tick that added it goes to the dead without ever
    // running.
    pending.swap(pendingUpdates_);
    for (auto& entry : pending) {
        if (entry->dead) deadUpdates.push_back(std::move(entry));
        else insertUpdate(std::move(entry));
    }
}

}  // namespace engine
