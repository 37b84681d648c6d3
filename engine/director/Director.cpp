/*
 * Runs the frame loop and holds the scene stack and the services the loop uses. mainLoop() picks
 * dt and calls step(), which does one frame's work. With a scene running, a scene request edits
 * the stack and leaves the change to switchScene(), which step() calls between tick and draw, so
 * code running inside the tick keeps its scene until the tick is over. runningScene_, nextScene_
 * and each stack slot hold references of their own, so one scene can be retained several times.
 */
#include "engine/director/Director.h"

#include <algorithm>

#include "engine/actions/ActionManager.h"
#include "engine/base/MainThread.h"
#include "engine/director/View.h"
#include "engine/profiler/Profiler.h"
#include "engine/renderer/NullRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

namespace {
Director* g_director = nullptr;
}  // namespace

Director* Director::getInstance() {
    if (!g_director) g_director = new Director();
    return g_director;
}

void Director::destroyInstance() {
    Director* director = g_director;
    if (!director) return;
    // g_director stays set during the purge: exit and cleanup code that calls getInstance() gets
    // this director instead of building a second one.
    director->purge();
    g_director = nullptr;
    delete director;
}

Director::Director() : nullRenderer_(std::make_unique<NullRenderer>()) {
    scheduler_ = Scheduler::create();
    scheduler_->setDrainsMainThreadTasks(true);
    actionManager_ = ActionManager::create();
    ActionManager* manager = actionManager_;
    scheduler_->scheduleUpdate(actionManager_, Scheduler::kPrioritySystem, false,
                               [manager](float dt) { manager->update(dt); });
    view_ = View::create();
    // renderer_ is non-null from here on, so the drawing code uses it without a check.
    renderer_ = nullRenderer_.get();
}

Director::~Director() {
    // The scheduled update holds a plain pointer to the manager, so it is removed before the
    // manager is released.
    scheduler_->unscheduleAllForTarget(actionManager_);
    actionManager_->release();
    scheduler_->release();
    view_->release();
}

// --- scenes ------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    // Ignored while a scene is running; a later scene goes through replaceScene or pushScene.
    if (!scene || runningScene_) return;
    pushScene(scene);
    switchScene();
}

void Director::replaceScene(Scene* scene) {
    if (!scene) return;
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    // This reference is for nextScene_, the second one below for the stack slot. Retaining before
    // the release keeps the scene alive when it is already the pending one.
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
    // The running scene leaves the stack and is cleaned up at the switch.
    // A stack popped empty (its last pop asked for the end) still has a
    // running scene: the new one becomes its only one.
    scene->retain();
    if (sceneStack_.empty()) {
        sceneStack_.push_back(scene);
    } else {
        // Gives up only the slot's reference; a running scene is still held by runningScene_ until
        // the switch.
        sceneStack_.back()->release();
        sceneStack_.back() = scene;
    }
    cleanupOnSwitch_ = true;
}

void Director::pushScene(Scene* scene) {
    if (!scene) return;
    scene->retain();
    sceneStack_.push_back(scene);
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
    // The old scene stays in the stack and will be shown again, so the switch must not clean it
    // up.
    cleanupOnSwitch_ = false;
}

void Director::popScene() {
    if (sceneStack_.empty()) return;
    // With A below B, B loses its stack reference here but lives on through runningScene_ until
    // the switch, and A becomes the next scene. With A alone, the stack empties, the end is
    // requested and A stays the running scene until the purge.
    sceneStack_.back()->release();
    sceneStack_.pop_back();
    if (sceneStack_.empty()) {
        end();
        return;
    }
    Scene* below = sceneStack_.back();
    below->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = below;
    cleanupOnSwitch_ = true;
}

void Director::switchScene() {
    if (!nextScene_) return;
    Scene* next = nextScene_;
    // Cleared before any scene callback runs, so a scene requested from onExit or onEnter is kept
    // for the following switch.
    nextScene_ = nullptr;
    if (next == runningScene_) {
        // A push and a pop within one frame: the running scene stays as it is.
        next->release();
        return;
    }
    // Touches in progress are cancelled while the old scene is still entered and retained.
    touches_.cancelAll();
    if (runningScene_) {
        Scene* old = runningScene_;
        runningScene_ = nullptr;
        if (old->isRunning()) old->onExit();
        if (cleanupOnSwitch_) old->cleanup();
        // Gives back runningScene_'s reference. A pushed-over scene survives through its stack
        // slot; a replaced or popped one may be destroyed here.
        old->release();
    }
    runningScene_ = next;  // takes nextScene_'s reference
    if (!next->isRunning()) {
        next->onEnter();
        next->onEnterTransitionDidFinish();
    }
}

void Director::purge() {
    // Scenes go first, while the scheduler and action manager they may call during exit and
    // cleanup still work. Those two are emptied next, and the pool is drained last to free what
    // the steps before put into it.
    touches_.cancelAll();
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    if (runningScene_) {
        Scene* old = runningScene_;
        runningScene_ = nullptr;
        if (old->isRunning()) old->onExit();
        old->cleanup();
        old->release();
    }
    std::vector<Scene*> stack;
    // The stack is moved to a local vector so that cleanup code touching the director's stack
    // cannot disturb the loop. The slot of the scene that was running still holds a reference,
    // released here.
    stack.swap(sceneStack_);
    for (Scene* scene : stack) {
        scene->cleanup();
        scene->release();
    }
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    scheduler_->removeAllScriptEntries();
    AutoreleasePool::current().drain();
}

// --- the loop ------------------------------------------------------------------------

void Director::setDisplayStats(bool on) {
    displayStats_ = on;
    // Script time is measured only on request; without it the script share would be counted as
    // engine time.
    profiler::setTimingScripts(on);
}

void Director::step(float dt) {
    lastDelta_ = dt;
    profiler::frameBegin();
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    {
        // While paused the clock stands still, but results handed over by
        // other threads are still delivered.
        profiler::Scope scope("scheduler");
        // The tick runs these tasks itself, so they are called directly only when it is skipped.
        if (paused_) drainMainThreadTasks();
        else scheduler_->tick(dt);
    }
    const Clock::time_point ticked = Clock::now();
    switchScene();
    draw();
    const Clock::time_point drawn = Clock::now();
    frameTimes_.script = profiler::takeScriptSeconds();
    // The tick contains the script calls, so they are subtracted: a 5 ms tick with 3 ms of script
    // leaves 2 ms of engine. The floor covers script time that exceeds the tick.
    frameTimes_.engine = std::max(0.0, std::chrono::duration<double>(ticked - start).count() - frameTimes_.script);
    frameTimes_.render = std::chrono::duration<double>(drawn - ticked).count();
    // A default time point means there was no earlier step, and the interval is then 0.
    frameTimes_.interval =
        lastStepStart_ == Clock::time_point() ? 0 : std::chrono::duration<double>(start - lastStepStart_).count();
    lastStepStart_ = start;
    {
        // By index and over a count taken first: a hook may add or remove hooks.
        profiler::Scope scope("after drawing");
        const size_t count = postDrawHooks_.size();
        for (size_t i = 0; i < count && i < postDrawHooks_.size(); ++i) {
            // The hook is copied because it may remove itself or make the vector reallocate while
            // it runs.
            Hook hook = postDrawHooks_[i].hook;
            if (hook) hook();
        }
    }
    {
        profiler::Scope scope("autorelease");
        // Draining last keeps objects autoreleased during the tick, the drawing or the hooks valid
        // until the frame is done.
        AutoreleasePool::current().drain();
    }
    profiler::frameEnd();
    ++totalFrames_;
}

void Director::draw() {
    // A projection set before the design resolution (or a resized frame)
    // is brought up to date before anything is drawn with it.
    if (view_->geometryVersion() != projectedGeometry_) setProjection2D();
    renderer_->beginFrame();
    {
        profiler::Scope scope("scene visit");
        if (runningScene_) runningScene_->visit(*renderer_, AffineTransform::identity());
    }
    // Drawn after the scene but inside the same renderer frame, so it lands on top and is
    // submitted by the same endFrame().
    if (displayStats_ && statsOverlay_) {
        renderer_->beginUncounted();
        statsOverlay_(*renderer_);
        renderer_->endUncounted();
    }
    {
        profiler::Scope scope("batches to GL");
        renderer_->endFrame();
    }
    profiler::Scope scope("buffer swap");
    view_->swapBuffers();
}

void Director::addTeardownHook(Hook hook) { teardownHooks_.push_back(std::move(hook)); }

bool Director::mainLoop() {
    if (ended_) return false;
    if (endRequested_) {
        std::vector<Hook> teardown;
        // Taking the list out first means a hook runs once even if it adds others.
        teardown.swap(teardownHooks_);
        for (Hook& hook : teardown) hook();
        purge();
        view_->end();
        ended_ = true;
        return false;
    }
    // True keeps the host calling, so that the loop can be started again or ended.
    if (!animating_) return true;
    float dt = fixedDelta_;
    auto now = std::chrono::steady_clock::now();
    if (dt <= 0) {
        // The first frame after a start or a resume has no valid predecessor and gets 0; later
        // ones get the elapsed time, about 0.016 for 16 ms.
        dt = haveLastTime_ ? std::chrono::duration<float>(now - lastTime_).count() : 0.0f;
        if (dt < 0) dt = 0;
    }
    // Stored with a fixed dt too, so a return to the measured one does not produce a jump.
    lastTime_ = now;
    haveLastTime_ = true;
    step(dt);
    return true;
}

void Director::startAnimation() {
    if (animating_) return;
    animating_ = true;
    // The time spent stopped does not count as a frame's dt.
    haveLastTime_ = false;
}

void Director::resume() {
    if (!paused_) return;
    paused_ = false;
    // The time spent paused does not count as a frame's dt.
    haveLastTime_ = false;
}

void Director::handleTouch(TouchPhase phase, int id, const Vec2& framePoint) {
    const Vec2 location = view_->frameToWorld(framePoint);
    switch (phase) {
        // Only the beginning of a touch needs the scene; later phases are matched by id.
        case TouchPhase::Began: touches_.touchBegan(runningScene_, id, location); break;
        case TouchPhase::Moved: touches_.touchMoved(id, location); break;
        case TouchPhase::Ended: touches_.touchEnded(id, location); break;
        case TouchPhase::Cancelled: touches_.touchCancelled(id, location); break;
    }
}

void Director::handleKeypad(KeypadKey key) {
    if (!runningScene_) return;
    std::vector<Layer*> found;
    collectLayersInDrawOrder(runningScene_, false, [](Layer* layer) { return layer->isKeypadEnabled(); }, found);
    // Held while calling: a handler may change the tree.
    std::vector<RefPtr<Layer>> layers(found.begin(), found.end());
    for (RefPtr<Layer>& layer : layers) {
        // Checked again because an earlier handler may have removed this layer from the running
        // scene or switched its keypad off.
        if (layer->isRunning() && layer->isKeypadEnabled()) layer->onKeypad(key);
    }
}

int Director::addPostDrawHook(Hook hook) {
    int id = nextHookId_++;
    postDrawHooks_.push_back({id, std::move(hook)});
    return id;
}

void Director::removePostDrawHook(int id) {
    for (size_t i = 0; i < postDrawHooks_.size(); ++i) {
        if (postDrawHooks_[i].id == id) {
            // Erasing keeps the remaining hooks in the order they were added.
            postDrawHooks_.erase(postDrawHooks_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// --- services --------------------------------------------------------------------------

void Director::setScheduler(Scheduler* scheduler) {
    if (!scheduler || scheduler == scheduler_) return;
    scheduler->retain();
    scheduler_->release();
    scheduler_ = scheduler;
}

void Director::setActionManager(ActionManager* manager) {
    if (!manager || manager == actionManager_) return;
    manager->retain();
    actionManager_->release();
    actionManager_ = manager;
}

void Director::setRenderer(Renderer* renderer) {
    // Null brings back the built-in renderer. The switches are applied again since the new
    // renderer does not know the director's settings.
    renderer_ = renderer ? renderer : nullRenderer_.get();
    renderer_->setBatchingEnabled(batching_);
    renderer_->setCullingEnabled(culling_);
}

void Director::setBatchingEnabled(bool on) {
    batching_ = on;
    renderer_->setBatchingEnabled(on);
}

void Director::setCullingEnabled(bool on) {
    culling_ = on;
    renderer_->setCullingEnabled(on);
}

void Director::setView(View* view) {
    if (!view || view == view_) return;
    view->retain();
    view_->release();
    view_ = view;
    setProjection2D();
}

void Director::setProjection2D() {
    // Recording the version lets draw() skip this call until the view's geometry changes.
    projectedGeometry_ = view_->geometryVersion();
    renderer_->setProjection2D(getWinSize(), view_->getViewPortRect());
}

unsigned Director::getDrawCalls() const { return renderer_->lastFrameDrawCalls(); }
const RenderStats& Director::getRenderStats() const { return renderer_->lastFrameStats(); }

Size Director::getWinSize() const {
    if (view_->getResolutionPolicy() == ResolutionPolicy::Unknown) return view_->getFrameSize();
    return view_->getDesignResolutionSize();
}

Size Director::getVisibleSize() const { return view_->getVisibleSize(); }

Vec2 Director::getVisibleOrigin() const { return view_->getVisibleOrigin(); }

}  // namespace engine
