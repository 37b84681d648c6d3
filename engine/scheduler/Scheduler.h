#pragma once
// The clock of a group of nodes. Each tick runs, in this order:
//   1. the tasks other threads handed to the main thread (drainMainThreadTasks),
//      on the scheduler that drains them (the director's; per-node clocks
//      ticked from scripts leave them to the frame loop);
//   2. the per-frame update targets, lowest priority number first, equal
//      priorities in the order they were scheduled (the action manager sits
//      at kPrioritySystem, ahead of everything else);
//   3. the timers (keyed callbacks with interval, repeat and delay), in the
//      order they were scheduled;
//   4. the script entries (handler based), in the order they were scheduled.
//
// Scheduling and unscheduling from inside a callback is safe, including a
// callback that unschedules itself or another target: removed entries are
// only marked during a tick and freed when it ends, and entries added
// during a tick first run on the next one. A callback may also drop the
// last reference to the scheduler: the tick ends on a retained self.
//
// Targets are not retained: whoever schedules for a target unschedules it
// before the target dies (Node does so in cleanup and in its destructor).
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

using SchedulerCallback = std::function<void(float dt)>;
using ScriptCallback = std::function<void(int handler, float dt)>;

class Scheduler : public Ref {
public:
    static constexpr int kPrioritySystem = INT_MIN;
    static constexpr unsigned kRepeatForever = UINT_MAX;

    // A new scheduler with one reference owned by the caller (not autoreleased).
    static Scheduler* create() { return new Scheduler(); }

    // One tick of dt seconds (scaled by the time scale). A tick asked for
    // from inside a tick of the same scheduler is ignored.
    void tick(float dt);
    bool isTicking() const { return tickDepth_ > 0; }
    // The object's per-frame update hook when the scheduler itself is an
    // update target of another scheduler; by default it ticks.
    virtual void update(float dt) { tick(dt); }

    void setDrainsMainThreadTasks(bool drains) { drainsMainThreadTasks_ = drains; }
    bool drainsMainThreadTasks() const { return drainsMainThreadTasks_; }

    void setTimeScale(float scale) { timeScale_ = scale; }
    float getTimeScale() const { return timeScale_; }

    // --- per-frame update targets -------------------------------------
    // One update per target; scheduling a target again replaces its entry
    // (and its priority).
    void scheduleUpdate(const void* target, int priority, bool paused, SchedulerCallback callback);
    void unscheduleUpdate(const void* target);
    bool isUpdateScheduled(const void* target) const;

    // --- timers --------------------------------------------------------
    // Calls `callback(elapsed)` every `interval` seconds (every tick when 0;
    // the argument is the time since the last call). The first call comes
    // after `delay` when delay > 0. `repeat` is the number of calls after
    // the first (0 = once), kRepeatForever never stops. Scheduling the same
    // (target, key) again replaces the timer.
    void schedule(const void* target, const std::string& key, SchedulerCallback callback,
                  float interval, unsigned repeat, float delay, bool paused);
    void scheduleOnce(const void* target, const std::string& key, SchedulerCallback callback,
                      float delay) {
        schedule(target, key, std::move(callback), 0, 0, delay, false);
    }
    void unschedule(const void* target, const std::string& key);
    bool isScheduled(const void* target, const std::string& key) const;

    // Timers and the update of one target.
    void unscheduleAllForTarget(const void* target);
    // Everything except the update targets at kPrioritySystem and the script entries.
    void unscheduleAll();

    // --- pause ---------------------------------------------------------
    // Pauses the timers and the update of a target, including those it gets
    // scheduled while paused, until resumeTarget.
    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    bool isTargetPaused(const void* target) const;
    // Pauses every target whose update priority is >= minPriority and every
    // target with timers; returns them for resumeTargets.
    std::vector<const void*> pauseAllTargets(int minPriority = kPrioritySystem + 1);
    void resumeTargets(const std::vector<const void*>& targets);

    // --- script entries --------------------------------------------------
    // The script bridge installs the call into Lua. Entries run every
    // `interval` seconds (every tick when 0) until unscheduled.
    void setScriptCallback(ScriptCallback callback) { scriptCallback_ = std::move(callback); }
    // Returns the entry id (> 0). The entry keeps `owner` (the script
    // bridge's hold on the handler) and drops it when it is freed: when
    // unscheduled, removed with the others, or with the scheduler.
    int scheduleScriptFunc(int handler, float interval, bool paused, std::shared_ptr<void> owner = nullptr);
    void unscheduleScriptEntry(int entryId);
    void removeAllScriptEntries();
    size_t scriptEntryCount() const;

    // Live entries, for tests and statistics.
    size_t updateCount() const;
    size_t timerCount() const;

protected:
    Scheduler();
    ~Scheduler() override;

private:
    struct UpdateEntry {
        const void* target;
        int priority;
        bool paused;
        bool dead;
        SchedulerCallback callback;
    };
    struct Timer {
        const void* target;
        std::string key;
        int scriptEntry;  // > 0 for script entries
        int handler;
        SchedulerCallback callback;
        float interval;
        float delay;
        float elapsed;
        unsigned repeat;
        unsigned timesRun;
        bool paused;
        bool dead;
        bool delayPending;
        std::shared_ptr<void> owner;  // script entries: what holds the handler
    };

    void insertUpdate(std::unique_ptr<UpdateEntry> entry);
    void runTimer(Timer& timer, float dt);
    void killTimer(Timer* timer);
    void compact();
    Timer* findTimer(const void* target, const std::string& key) const;

    std::vector<std::unique_ptr<UpdateEntry>> updates_;        // by priority
    std::vector<std::unique_ptr<UpdateEntry>> pendingUpdates_;  // added during a tick
    std::unordered_map<const void*, UpdateEntry*> updateByTarget_;
    std::vector<std::unique_ptr<Timer>> timers_;               // in order of scheduling
    std::vector<std::unique_ptr<Timer>> scriptTimers_;
    std::unordered_map<const void*, std::vector<Timer*>> timersByTarget_;
    std::unordered_set<const void*> pausedTargets_;
    ScriptCallback scriptCallback_;
    float timeScale_ = 1.0f;
    int nextScriptEntry_ = 1;
    int tickDepth_ = 0;
    bool needsCompact_ = false;
    bool drainsMainThreadTasks_ = false;
    bool toldNestedTick_ = false;
};

}  // namespace engine
