#pragma once
// The frame loop and the running scene. One step(dt):
//   1. scheduler tick (main-thread tasks, then the action manager at the
//      system priority, then the other update targets, timers and script
//      entries) — skipped while paused;
//   2. scene switch, if one was requested (replaceScene, pushScene, popScene);
//   3. draw: the renderer's frame around a visit of the running scene;
//   4. post-draw hooks, in the order added (the audio update hangs here);
//   5. autorelease drain of the current pool.
// mainLoop() computes dt from a steady clock (or uses the fixed dt) and
// runs one step; after end() the next mainLoop() tears the scenes down and
// reports that the loop is over.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/scene/TouchDispatcher.h"

namespace engine {

class ActionManager;
class NullRenderer;
class Renderer;
struct RenderStats;
class Scene;
class Scheduler;
class View;

class Director {
public:
    static Director* getInstance();
    // Tears the director down (scenes, scheduler, action manager); the next
    // getInstance() builds a fresh one. For shutdown and tests.
    static void destroyInstance();

    // --- scenes ----------------------------------------------------------------
    // The first scene; it runs at once.
    void runWithScene(Scene* scene);
    // Replaces the running scene at the next step (the old one is cleaned up).
    void replaceScene(Scene* scene);
    // Suspends the running scene (kept, not cleaned up) and shows `scene`.
    void pushScene(Scene* scene);
    // Drops the running scene and resumes the one below; with none left the
    // director ends.
    void popScene();
    Scene* getRunningScene() const { return runningScene_; }
    size_t sceneStackDepth() const { return sceneStack_.size(); }

    // --- the loop ---------------------------------------------------------------
    void step(float dt);
    // One frame with dt from the clock (or the fixed dt); false once ended.
    bool mainLoop();
    // Requests the end; the next mainLoop() purges and returns false.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }
    bool hasEnded() const { return ended_; }

    // 0 (the default) measures dt from the clock; > 0 uses that dt always.
    void setFixedDeltaTime(float dt) { fixedDelta_ = dt; }
    float getFixedDeltaTime() const { return fixedDelta_; }
    float getDeltaTime() const { return lastDelta_; }
    // Paused: the scheduler (and so every action) does not tick; the scene
    // is still drawn and main-thread tasks still run.
    void pause() { paused_ = true; }
    void resume();
    bool isPaused() const { return paused_; }
    uint64_t getTotalFrames() const { return totalFrames_; }

    // Main-loop control. A stopped loop (stopAnimation) neither ticks nor
    // draws: mainLoop() only answers whether the loop goes on, until
    // startAnimation (whose first frame gets dt 0). The animation interval
    // is the frame time the host paces its window loop to (default 1/60 s;
    // values <= 0 are ignored).
    void stopAnimation() { animating_ = false; }
    void startAnimation();
    bool isAnimating() const { return animating_; }
    void setAnimationInterval(double seconds) { if (seconds > 0) animationInterval_ = seconds; }
    double getAnimationInterval() const { return animationInterval_; }

    using Hook = std::function<void()>;
    // Returns an id for removePostDrawHook (> 0).
    int addPostDrawHook(Hook hook);
    void removePostDrawHook(int id);
    // Run once, in the order added, when the loop ends after end(): before
    // the scenes are torn down (the audio teardown hangs here).
    void addTeardownHook(Hook hook);

    // --- touches ----------------------------------------------------------------
    // A touch event from the platform, in frame pixels (origin top-left);
    // the view maps it into world coordinates and the running scene's layers
    // receive it. Switching scenes cancels the touches in progress.
    void handleTouch(TouchPhase phase, int id, const Vec2& framePoint);
    TouchDispatcher& getTouchDispatcher() { return touches_; }

    // --- keys -------------------------------------------------------------------
    // The platform's back or menu key: every running layer of the running
    // scene with the keypad enabled hears it, in draw order.
    void handleKeypad(KeypadKey key);

    // --- services ---------------------------------------------------------------
    Scheduler* getScheduler() const { return scheduler_; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return actionManager_; }
    void setActionManager(ActionManager* manager);
    // The renderer draws through; a NullRenderer until one is set. Not owned.
    Renderer* getRenderer() const { return renderer_; }
    void setRenderer(Renderer* renderer);
    // The view (retained); a headless view until one is set.
    View* getView() const { return view_; }
    void setView(View* view);

    void setProjection2D();
    // The statistics: the drawer installed with setStatsOverlay draws them
    // over each frame (without counting in the frame's figures), and the
    // desktop host prints them every 60 frames.
    void setDisplayStats(bool on);
    bool isDisplayStats() const { return displayStats_; }
    using OverlayDrawer = std::function<void(Renderer&)>;
    void setStatsOverlay(OverlayDrawer drawer) { statsOverlay_ = std::move(drawer); }

    // Where the last frame's time went, in seconds: script calls (measured
    // while the statistics are on), the rest of the scheduler tick, and
    // drawing up to the buffer swap; `interval` is the wall time since the
    // frame before.
    struct FrameTimes {
        double script = 0, engine = 0, render = 0, interval = 0;
    };
    const FrameTimes& lastFrameTimes() const { return frameTimes_; }
    // Draw calls of the last finished frame (the GL draws really issued).
    unsigned getDrawCalls() const;
    // Draw calls, submitted commands, batches and culled primitives of the
    // last finished frame.
    const RenderStats& getRenderStats() const;
    // The renderer's batching and culling switches (both on by default);
    // they carry over to a renderer set later.
    void setBatchingEnabled(bool on);
    bool isBatchingEnabled() const { return batching_; }
    void setCullingEnabled(bool on);
    bool isCullingEnabled() const { return culling_; }

    // The design size (the frame size before a design resolution is set).
    Size getWinSize() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

private:
    Director();
    ~Director();
    void switchScene();
    void purge();
    void draw();

    Scheduler* scheduler_ = nullptr;          // retained
    ActionManager* actionManager_ = nullptr;  // retained
    View* view_ = nullptr;                    // retained
    Renderer* renderer_ = nullptr;            // not owned
    std::unique_ptr<NullRenderer> nullRenderer_;

    Scene* runningScene_ = nullptr;  // retained (also in sceneStack_)
    Scene* nextScene_ = nullptr;     // retained
    bool cleanupOnSwitch_ = false;
    std::vector<Scene*> sceneStack_;  // retained

    TouchDispatcher touches_;

    struct HookEntry { int id; Hook hook; };
    std::vector<HookEntry> postDrawHooks_;
    std::vector<Hook> teardownHooks_;
    unsigned projectedGeometry_ = ~0u;  // the view geometry the projection was set for
    int nextHookId_ = 1;

    float fixedDelta_ = 0;
    float lastDelta_ = 0;
    std::chrono::steady_clock::time_point lastTime_;
    bool haveLastTime_ = false;
    bool paused_ = false;
    bool animating_ = true;
    double animationInterval_ = 1.0 / 60;
    bool endRequested_ = false;
    bool ended_ = false;
    bool displayStats_ = false;
    OverlayDrawer statsOverlay_;
    FrameTimes frameTimes_;
    std::chrono::steady_clock::time_point lastStepStart_;
    bool batching_ = true;
    bool culling_ = true;
    uint64_t totalFrames_ = 0;
};

}  // namespace engine
