// Scheduler order, pause, timers, script entries and (un)scheduling from
// inside callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/MainThread.h"
#include "engine/base/Ref.h"
#include "engine/scheduler/Scheduler.h"

using namespace engine;

namespace {

// Drives a Scheduler by hand: time passes only through the values given to tick(), with no
// director or real clock involved. Callbacks append names or values to a list, and comparing that
// list after a tick shows both which entries ran and in what order. The fixture makes a fresh
// scheduler for each test and releases it afterwards. The last test stands outside the fixture
// because its scheduler is released from within its own callback.
struct SchedulerTest : ::testing::Test {
    void SetUp() override { scheduler = Scheduler::create(); }
    void TearDown() override { scheduler->release(); }
    Scheduler* scheduler = nullptr;
    std::vector<std::string> calls;
    // Distinct addresses serve as targets.
    char targets[8] = {};
    // Only the address matters as the target's identity; the byte behind it is not used. Valid for
    // i from 0 to 7.
    const void* t(int i) { return &targets[i]; }
    // The name is captured by value, so the callback stays usable after the argument is gone.
    SchedulerCallback record(const std::string& name) {
        return [this, name](float) { calls.push_back(name); };
    }
};

TEST_F(SchedulerTest, UpdatesRunByPriorityThenArrivalThenTimersThenScriptEntries) {
    scheduler->setScriptCallback([this](int handler, float) { calls.push_back("script" + std::to_string(handler)); });
    // Registered first but expected last, and the timer likewise comes before the updates here, so
    // the expected order cannot come from arrival alone.
    scheduler->scheduleScriptFunc(9, 0, false);
    // An interval of 0 makes the timer due on every tick.
    scheduler->schedule(t(0), "timer", record("timer"), 0, Scheduler::kRepeatForever, 0, false);
    scheduler->scheduleUpdate(t(1), 5, false, record("p5"));
    scheduler->scheduleUpdate(t(2), 0, false, record("p0a"));
    scheduler->scheduleUpdate(t(3), -1, false, record("p-1"));
    scheduler->scheduleUpdate(t(4), 0, false, record("p0b"));
    scheduler->scheduleUpdate(t(5), Scheduler::kPrioritySystem, false, record("system"));
    scheduler->tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"system", "p-1", "p0a", "p0b", "p5", "timer", "script9"}));

    // Rescheduling a target replaces its entry and moves it to its new place.
    calls.clear();
    // Target 2 moves from priority 0 to 10: "p0a" disappears and "p10" runs after "p5".
    scheduler->scheduleUpdate(t(2), 10, false, record("p10"));
    scheduler->tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"system", "p-1", "p0b", "p5", "p10", "timer", "script9"}));
}

TEST_F(SchedulerTest, PausedTargetsSkipAndStayPausedForNewEntriesUntilResumed) {
    scheduler->scheduleUpdate(t(0), 0, false, record("a"));
    scheduler->scheduleUpdate(t(1), 0, false, record("b"));
    scheduler->pauseTarget(t(0));
    // Passed as not paused, yet it must wait, because the pause belongs to the target and covers
    // entries added later.
    scheduler->schedule(t(0), "late", record("a-timer"), 0, Scheduler::kRepeatForever, 0, false);
    scheduler->tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(scheduler->isTargetPaused(t(0)));
    calls.clear();
    scheduler->resumeTarget(t(0));
    scheduler->tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a-timer"}));

    calls.clear();
    auto paused = scheduler->pauseAllTargets();
    scheduler->tick(0.1f);
    EXPECT_TRUE(calls.empty());
    // Takes back the set that pauseAllTargets() returned, which names the targets to wake.
    scheduler->resumeTargets(paused);
    scheduler->tick(0.1f);
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(SchedulerTest, CallbacksMayUnscheduleThemselvesAndOthersAndScheduleNewEntries) {
    scheduler->scheduleUpdate(t(0), 0, false, [this](float) {
        calls.push_back("a");
        scheduler->unscheduleUpdate(t(0));          // itself
        scheduler->unscheduleAllForTarget(t(1));    // a later target
        scheduler->scheduleUpdate(t(2), -5, false, record("new"));
        scheduler->schedule(t(3), "k", record("new-timer"), 0, Scheduler::kRepeatForever, 0, false);
    });
    scheduler->scheduleUpdate(t(1), 1, false, record("b"));
    scheduler->schedule(t(1), "k", record("b-timer"), 0, Scheduler::kRepeatForever, 0, false);
    scheduler->schedule(t(4), "self", [this](float) {
        calls.push_back("self");
        scheduler->unschedule(t(4), "self");
    }, 0, Scheduler::kRepeatForever, 0, false);
    scheduler->tick(0.1f);
    // Removal acts at once: neither the update nor the timer of target 1 runs, although both were
    // still to come in this tick. Additions wait for the next tick, even "new-timer", whose timer
    // phase had not yet begun.
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "self"}));
    calls.clear();
    scheduler->tick(0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"new", "new-timer"}));
    // What remains is the update of target 2 and the timer of target 3.
    EXPECT_EQ(scheduler->updateCount(), 1u);
    EXPECT_EQ(scheduler->timerCount(), 1u);
}

TEST_F(SchedulerTest, TimersHonourDelayIntervalAndRepeat) {
    std::vector<float> dts;
    // First call after the 1 s delay, then every 0.5 s, 1 + 2 calls in all.
    scheduler->schedule(t(0), "k", [&](float dt) { dts.push_back(dt); }, 0.5f, 2, 1.0f, false);
    // 16 ticks make 4 s. The calls fall at 1.0, 1.5 and 2.0 s, and the remaining 2 s show that no
    // fourth follows. 0.25 is exact in binary, so the sums can be compared for equality.
    for (int i = 0; i < 16; ++i) scheduler->tick(0.25f);
    EXPECT_EQ(dts, (std::vector<float>{1.0f, 0.5f, 0.5f}));
    EXPECT_FALSE(scheduler->isScheduled(t(0), "k"));

    // A one-shot timer that schedules itself again under the same key keeps the new one.
    int runs = 0;
    // The lambda refers to itself through this variable, which therefore has to outlive the ticks
    // below.
    std::function<void(float)> again = [&](float) {
        // The new entry is added while the old one is still firing. If clearing the finished timer
        // went by key alone, it would remove the replacement too and runs would stay at 1.
        if (++runs < 3) scheduler->scheduleOnce(t(1), "once", again, 0.1f);
    };
    scheduler->scheduleOnce(t(1), "once", again, 0.1f);
    for (int i = 0; i < 5; ++i) scheduler->tick(0.1f);
    EXPECT_EQ(runs, 3);
}

TEST_F(SchedulerTest, ScriptEntriesCanAllBeRemovedAtOnceEvenFromInsideOne) {
    std::vector<int> handlers;
    scheduler->setScriptCallback([&](int handler, float) {
        handlers.push_back(handler);
        // Entry 3 is still due in this tick and must be dropped; the paused entry 4 goes as well,
        // which the count of 0 confirms.
        if (handler == 2) scheduler->removeAllScriptEntries();
    });
    scheduler->scheduleScriptFunc(1, 0, false);
    scheduler->scheduleScriptFunc(2, 0, false);
    // The argument is the handler number passed to the script callback; the returned id is a
    // separate value that identifies the entry for unscheduling.
    int third = scheduler->scheduleScriptFunc(3, 0, false);
    int paused = scheduler->scheduleScriptFunc(4, 0, true);
    EXPECT_GT(third, 0);
    EXPECT_NE(third, paused);
    scheduler->tick(0.1f);
    EXPECT_EQ(handlers, (std::vector<int>{1, 2}));
    EXPECT_EQ(scheduler->scriptEntryCount(), 0u);
    scheduler->tick(0.1f);
    EXPECT_EQ(handlers.size(), 2u);

    // An entry with an interval runs once per interval; unschedule by id.
    handlers.clear();
    int every = scheduler->scheduleScriptFunc(5, 0.3f, false);
    // Six ticks of 0.1 s cover two intervals of 0.3 s, hence two calls.
    for (int i = 0; i < 6; ++i) scheduler->tick(0.1f);
    EXPECT_EQ(handlers, (std::vector<int>{5, 5}));
    scheduler->unscheduleScriptEntry(every);
    // Longer than the interval, so an entry still scheduled would run here.
    scheduler->tick(1.0f);
    EXPECT_EQ(handlers.size(), 2u);
}

TEST_F(SchedulerTest, TimeScaleAndMainThreadTasksComeFirst) {
    float seen = 0;
    scheduler->scheduleUpdate(t(0), 0, false, [&](float dt) {
        seen = dt;
        calls.push_back("update");
    });
    scheduler->setTimeScale(0.5f);
    scheduler->setDrainsMainThreadTasks(true);
    runOnMainThread([this] { calls.push_back("task"); });
    scheduler->tick(0.2f);
    // The callback receives scaled time: 0.2 · 0.5 = 0.1.
    EXPECT_FLOAT_EQ(seen, 0.1f);
    EXPECT_EQ(calls, (std::vector<std::string>{"task", "update"}));

    // A clock that does not drain leaves the tasks to the frame loop.
    Scheduler* other = Scheduler::create();
    runOnMainThread([this] { calls.push_back("task2"); });
    other->tick(0.1f);
    EXPECT_EQ(pendingMainThreadTasks(), 1u);
    // Empties the queue while the fixture still exists, since the task writes to its calls list
    // and would otherwise be left for a later test.
    drainMainThreadTasks();
    other->release();
}

// The last reference dropped by a callback: the tick ends on a held self,
// the entries after it still run, and a tick asked for from inside does
// nothing.
TEST(SchedulerRelease, ASchedulerReleasedInsideItsOwnTickFinishesIt) {
    Scheduler* own = Scheduler::create();
    int later = 0, nested = 0;
    char target = 0;
    own->scheduleUpdate(&target, 0, false, [&](float) {
        // The scheduler is already ticking; if this call ran the entries again, the callback would
        // enter itself without end.
        own->tick(1);  // ignored
        ++nested;
        own->release();
    });
    own->schedule(&target, "after", [&](float) { ++later; }, 0, Scheduler::kRepeatForever, 0, false);
    // Counted while the scheduler is alive. One object fewer after the tick proves that it was
    // freed once the tick ended, so own must not be used from then on.
    const uint64_t before = Ref::liveObjects();
    own->tick(0.1f);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(Ref::liveObjects(), before - 1);
}

}  // namespace
