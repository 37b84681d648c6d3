// The frame loop's order, scene switching, the loop controls and the
// design-resolution policies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/base/MainThread.h"
#include "engine/director/View.h"
#include "engine/renderer/NullRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scheduler/Scheduler.h"

using namespace engine;
using varn_test::EngineTest;

namespace {

// A node that writes its life into a shared log. Both log and name must be set before it enters a
// scene, because the callbacks use the pointer unchecked.
struct Recorder : Node {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void draw(Renderer& renderer, const AffineTransform&) override {
        log->push_back("draw " + name);
        // An empty custom command is enough for the renderer to count a draw call.
        renderer.submitCustom({});
    }
    // The line is written after the base class on entering and before it on leaving, so in both
    // cases the node is still fully part of the scene when it logs.
    void onEnter() override {
        Node::onEnter();
        log->push_back("enter " + name);
    }
    void onExit() override {
        log->push_back("exit " + name);
        Node::onExit();
    }
};

// Makes the draining of the autorelease pool visible: once autoreleased, it logs when the pool
// drops the last reference. The log has to outlive it.
struct Tracked : Ref {
    explicit Tracked(std::vector<std::string>* log) : log_(log) {}
    ~Tracked() override { log_->push_back("drained"); }
    std::vector<std::string>* log_;
};

class DirectorTest : public EngineTest {
protected:
    Scene* sceneWith(const std::string& name) {
        Scene* s = Scene::create();
        auto* r = new Recorder();
        r->log = &log;
        r->name = name;
        // Gives up the reference from new; from then on the scene's hold on its child keeps the
        // node alive. A test hands the scene to the director before the pool drains.
        r->autorelease();
        s->addChild(r);
        return s;
    }
    std::vector<std::string> log;
};

TEST_F(DirectorTest, StepTicksThenDrawsThenRunsPostDrawHooksThenDrains) {
    director->replaceScene(sceneWith("A"));
    // The first step brings the scene on. Clearing the log afterwards leaves only the lines of the
    // frame under test.
    director->step(0);
    log.clear();
    director->getScheduler()->scheduleUpdate(this, 0, false, [this](float) {
        log.push_back("tick");
        (new Tracked(&log))->autorelease();
    });
    runOnMainThread([this] { log.push_back("task"); });
    director->addPostDrawHook([this] { log.push_back("post1"); });
    int second = director->addPostDrawHook([this] { log.push_back("post2"); });
    director->step(1.0f / 60);
    // The tracked object is autoreleased during the tick but lasts through drawing and both hooks,
    // so objects made in a frame stay usable until its end.
    EXPECT_EQ(log, (std::vector<std::string>{"task", "tick", "draw A", "post1", "post2", "drained"}));
    // Both frames drew A, yet the count is 1: it covers the last frame alone, while the total of
    // frames keeps growing.
    EXPECT_EQ(director->getDrawCalls(), 1u);
    EXPECT_EQ(director->getTotalFrames(), 2u);

    // Paused: no tick, but the scene is still drawn and handed-over tasks run.
    director->removePostDrawHook(second);
    director->pause();
    log.clear();
    runOnMainThread([this] { log.push_back("task"); });
    director->step(1.0f / 60);
    // The removed hook is missing, and so is "drained", because without a tick no tracked object
    // was made.
    EXPECT_EQ(log, (std::vector<std::string>{"task", "draw A", "post1"}));
    director->resume();
    director->getScheduler()->unscheduleUpdate(this);
}

TEST_F(DirectorTest, SceneSwitchesHappenAtTheNextStepAndReleaseTheOldScene) {
    director->replaceScene(sceneWith("A"));
    director->step(0);
    EXPECT_EQ(log, (std::vector<std::string>{"enter A", "draw A"}));
    log.clear();
    director->pushScene(sceneWith("B"));
    // The push only notes the change. The running scene gets its exit at the next step, so code
    // called from inside a scene does not lose it halfway.
    EXPECT_EQ(log.size(), 0u);
    director->step(0);
    // The old scene leaves before the new one enters, so the two are not active at the same time.
    EXPECT_EQ(log, (std::vector<std::string>{"exit A", "enter B", "draw B"}));
    EXPECT_EQ(director->sceneStackDepth(), 2u);
    log.clear();
    director->popScene();
    director->step(0);
    // A was kept on the stack below B; it enters again as the same scene and is not built anew.
    EXPECT_EQ(log, (std::vector<std::string>{"exit B", "enter A", "draw A"}));
    EXPECT_EQ(director->sceneStackDepth(), 1u);

    // A push and a pop in the same frame leave the running scene untouched.
    log.clear();
    director->pushScene(sceneWith("D"));
    director->popScene();
    director->step(0);
    // D neither enters nor leaves, and A sees no exit: only the scene on top at the step counts.
    EXPECT_EQ(log, (std::vector<std::string>{"draw A"}));

    // Replaced scenes are released: only the running one stays alive.
    uint64_t before = Ref::liveObjects();
    director->replaceScene(sceneWith("C"));
    director->step(0);
    // C brings as many objects as A had. An equal count therefore means that A and its node were
    // released within this one step.
    EXPECT_EQ(Ref::liveObjects(), before);
}

// Popping the last scene asks for the end, but the scene runs until then: a
// replacement in the same frame takes the empty stack's place (it used to
// read the back of the empty stack), and the end purges it.
TEST_F(DirectorTest, AReplaceAfterTheLastPopTakesTheEmptyStack) {
    director->replaceScene(sceneWith("A"));
    director->step(0);
    // Counted while A and its node are alive, so the lower count at the end shows that more than
    // just B was let go.
    const uint64_t before = Ref::liveObjects();
    director->popScene();
    EXPECT_TRUE(director->isEndRequested());
    EXPECT_EQ(director->sceneStackDepth(), 0u);
    director->replaceScene(sceneWith("B"));
    EXPECT_EQ(director->sceneStackDepth(), 1u);
    // The replacement does not cancel the requested end: the loop still answers false and empties
    // the stack.
    EXPECT_FALSE(director->mainLoop());
    EXPECT_EQ(director->sceneStackDepth(), 0u);
    EXPECT_LT(Ref::liveObjects(), before);
}

TEST_F(DirectorTest, MainLoopUsesTheFixedDeltaAndStopsAfterEnd) {
    // Starts at a value no frame can deliver, so an update that did not run would be noticed.
    float seen = -1;
    director->getScheduler()->scheduleUpdate(this, 0, false, [&](float dt) { seen = dt; });
    director->setFixedDeltaTime(0.25f);
    EXPECT_TRUE(director->mainLoop());
    // An exact comparison is right here, since 0.25 has an exact float value and is passed on
    // unchanged.
    EXPECT_EQ(seen, 0.25f);
    // Zero switches the fixed step off and the delta is measured again. The bounds are wide
    // because real time depends on the machine.
    director->setFixedDeltaTime(0);
    EXPECT_TRUE(director->mainLoop());
    EXPECT_GE(seen, 0.0f);
    EXPECT_LT(seen, 5.0f);
    // The callback refers to a local variable, so it must be gone before the test function
    // returns.
    director->getScheduler()->unscheduleUpdate(this);
    director->end();
    // end() is only a request; this call carries it out and says so with false, after which no
    // scene is running.
    EXPECT_FALSE(director->mainLoop());
    EXPECT_TRUE(director->hasEnded());
    EXPECT_EQ(director->getRunningScene(), nullptr);
}

TEST_F(DirectorTest, AStoppedLoopNeitherTicksNorDrawsUntilStarted) {
    director->replaceScene(sceneWith("A"));
    director->step(0);
    log.clear();
    int ticks = 0;
    director->getScheduler()->scheduleUpdate(this, 0, false, [&](float) { ++ticks; });
    director->setFixedDeltaTime(0.1f);
    director->stopAnimation();
    EXPECT_FALSE(director->isAnimating());
    uint64_t frames = director->getTotalFrames();
    // True although nothing runs: a stopped loop has not ended, and the caller should keep calling
    // it.
    EXPECT_TRUE(director->mainLoop());
    EXPECT_TRUE(director->mainLoop());
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(director->getTotalFrames(), frames);
    director->startAnimation();
    EXPECT_TRUE(director->mainLoop());
    // One tick and not three: the two calls made while stopped are not caught up on.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"draw A"}));
    // The interval keeps positive values only.
    director->setAnimationInterval(1.0 / 30);
    // Zero is ignored without touching the stored value, so the interval stays at 1/30.
    director->setAnimationInterval(0);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 30);
    // A stopped loop still ends.
    director->stopAnimation();
    director->getScheduler()->unscheduleUpdate(this);
    director->end();
    EXPECT_FALSE(director->mainLoop());
}

TEST_F(DirectorTest, AProjectionSetBeforeTheDesignResolutionIsRenewedBeforeDrawing) {
    View* view = director->getView();
    view->setFrameSize(1920, 1080);
    director->setProjection2D();  // the start-up order: projection first
    ASSERT_TRUE(view->setDesignResolutionSize(1136, 640, ResolutionPolicy::FixedWidth));
    // No second setProjection2D() call is needed; the step itself notices the changed design size.
    // 1080 * 1136 / 1920 gives the height of 639.
    director->step(0);
    EXPECT_EQ(director->getRenderer()->projectionSize(), Size(1136, 639));
    EXPECT_EQ(director->getRenderer()->viewport(), view->getViewPortRect());
    // Now 640 * 1136 / 960 = 757.33, which is rounded up to 758.
    view->setFrameSize(960, 640);  // a resized surface
    director->step(0);
    EXPECT_EQ(director->getRenderer()->projectionSize(), Size(1136, 758));
}

// One frame size and policy with the values expected from them. The design size asked for is
// 1136x640 in all cases, so only the result is stored.
struct DesignCase {
    float frameW, frameH;
    ResolutionPolicy policy;
    float designW, designH;  // after the policy
    float scaleX, scaleY;
    Rect viewport;
};

TEST(ViewPolicies, DesignResolutionOf1136x640UnderEachPolicy) {
    // Written as the same float quotients a scale is made of, since rounded decimals would not be
    // close enough for the comparisons below.
    const float s1920 = 1920.0f / 1136, s960 = 960.0f / 1136;
    // Rounding up can push the viewport slightly past the frame: 758 * 960 / 1136 = 640.56 for a
    // height of 640, hence an origin of about -0.28. At 1280x800 the two scales are 1.127 and
    // 1.25. Show all takes the smaller, leaving bars of about 39.4 above and below; no border
    // takes the larger, so 1136 * 1.25 = 1420 overhangs by 70 on each side.
    const std::vector<DesignCase> cases = {
        // Fixed width: the width stays, the height follows the screen (rounded up).
        {1920, 1080, ResolutionPolicy::FixedWidth, 1136, 639, s1920, s1920, Rect(0, 0, 1920, 639 * s1920)},
        {2560, 1440, ResolutionPolicy::FixedWidth, 1136, 639, 2560.0f / 1136, 2560.0f / 1136,
         Rect(0, 0, 2560, 639 * (2560.0f / 1136))},
        {1280, 800, ResolutionPolicy::FixedWidth, 1136, 710, 1280.0f / 1136, 1280.0f / 1136, Rect(0, 0, 1280, 800)},
        {960, 640, ResolutionPolicy::FixedWidth, 1136, 758, s960, s960,
         Rect(0, (640 - 758 * s960) / 2, 960, 758 * s960)},
        {1136, 640, ResolutionPolicy::FixedWidth, 1136, 640, 1, 1, Rect(0, 0, 1136, 640)},
        // Fixed height: the height stays.
        {1920, 1080, ResolutionPolicy::FixedHeight, 1138, 640, 1080.0f / 640, 1080.0f / 640,
         Rect((1920 - 1138 * (1080.0f / 640)) / 2, 0, 1138 * (1080.0f / 640), 1080)},
        {1280, 800, ResolutionPolicy::FixedHeight, 1024, 640, 1.25f, 1.25f, Rect(0, 0, 1280, 800)},
        // Exact fit stretches; show all letterboxes; no border crops.
        {1280, 800, ResolutionPolicy::ExactFit, 1136, 640, 1280.0f / 1136, 1.25f, Rect(0, 0, 1280, 800)},
        {1280, 800, ResolutionPolicy::ShowAll, 1136, 640, 1280.0f / 1136, 1280.0f / 1136,
         Rect(0, (800 - 640 * (1280.0f / 1136)) / 2, 1280, 640 * (1280.0f / 1136))},
        {1280, 800, ResolutionPolicy::NoBorder, 1136, 640, 1.25f, 1.25f, Rect((1280 - 1420) / 2.0f, 0, 1420, 800)},
    };
    for (const DesignCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.frameW)) + "x" + std::to_string(int(c.frameH)) + " policy " +
                     std::to_string(int(c.policy)));
        // A new view for each case, so that no policy or size carries over. The test owns it and
        // releases it at the end of the round.
        View* view = View::create();
        view->setFrameSize(c.frameW, c.frameH);
        ASSERT_TRUE(view->setDesignResolutionSize(1136, 640, c.policy));
        EXPECT_EQ(view->getDesignResolutionSize(), Size(c.designW, c.designH));
        EXPECT_FLOAT_EQ(view->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(view->getScaleY(), c.scaleY);
        // The viewport goes through several float steps, so it is compared with a tolerance of
        // 0.01 pixel; the design size, being whole numbers, is compared exactly.
        EXPECT_TRUE(view->getViewPortRect().fuzzyEquals(c.viewport, 0.01f))
            << view->getViewPortRect().origin.x << "," << view->getViewPortRect().origin.y << " "
            << view->getViewPortRect().size.width << "x" << view->getViewPortRect().size.height;
        view->release();
    }
}

TEST(ViewPolicies, VisibleAreaCropsOnlyUnderNoBorderAndBadInputIsRefused) {
    View* view = View::create();
    view->setFrameSize(1280, 800);
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::NoBorder);
    // At a scale of 1.25 the frame shows 1280 / 1.25 = 1024 of the 1136 units. The hidden 112 are
    // shared by both sides, which puts the visible origin at 56.
    EXPECT_TRUE(view->getVisibleSize().fuzzyEquals(Size(1024, 640), 1e-3f));
    EXPECT_TRUE(view->getVisibleOrigin().fuzzyEquals(Vec2(56, 0), 1e-3f));
    // Frame pixels (y down) map into the design area.
    EXPECT_TRUE(view->frameToWorld(Vec2(640, 400)).fuzzyEquals(Vec2(568, 320), 1e-3f));
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::ShowAll);
    EXPECT_EQ(view->getVisibleSize(), Size(1136, 640));
    EXPECT_EQ(view->getVisibleOrigin(), Vec2());
    // A refused call must change nothing: after the zero width and the unknown policy, the policy
    // set before them still holds.
    EXPECT_FALSE(view->setDesignResolutionSize(0, 640, ResolutionPolicy::ShowAll));
    EXPECT_FALSE(view->setDesignResolutionSize(1136, 640, static_cast<ResolutionPolicy>(7)));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::ShowAll);
    // A new frame size recomputes the mapping.
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::FixedWidth);
    view->setFrameSize(960, 640);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1136, 758));
    view->release();
}

TEST_F(DirectorTest, WinSizeFollowsTheViewAndTheProjectionReachesTheRenderer) {
    View* view = View::create();
    view->setFrameSize(1920, 1080);
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::FixedWidth);
    NullRenderer renderer;
    director->setRenderer(&renderer);
    director->setView(view);
    // The director keeps its own reference to the view, so the test can give up the one it got
    // from create().
    view->release();
    EXPECT_EQ(director->getWinSize(), Size(1136, 639));
    EXPECT_EQ(director->getVisibleSize(), Size(1136, 639));
    // Setting the view is enough to pass the projection on; no frame has to be stepped first.
    EXPECT_EQ(renderer.projectionSize(), Size(1136, 639));
    EXPECT_TRUE(renderer.viewport().fuzzyEquals(Rect(0, 0, 1920, 1080), 0.01f));
    // The renderer is a local object, so the director has to let go of it before the test returns.
    director->setRenderer(nullptr);
}

}  // namespace
