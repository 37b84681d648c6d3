// Action timing, end values, composition and the manager's safety rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/actions/Actions.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"

using namespace engine;
using varn_test::EngineTest;

namespace {

// Runs actions on nodes of a live scene and checks the node state they leave behind. A test gets a
// node from the helper, starts an action on it, then feeds the action manager chosen time deltas,
// so timing depends on no clock. The deltas are picked to fall inside, exactly on or past an
// action's end, which brings out clamping, overrun and removal. Later tests change the manager's
// contents from inside callbacks. Since stepping does not drain the autorelease pool, tests that
// count objects or rely on ownership drain it themselves.
class Actions : public EngineTest {
protected:
    // The pointer is borrowed: the scene owns the node once it is added. Adding it first matters,
    // because actions on a node outside a running scene do not advance.
    Node* node() {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }
    // Steps the action manager directly (no autorelease drain in between).
    void advance(std::initializer_list<float> steps) {
        // One update per entry, so {0.3f, 0.45f} is two passes and not a single pass of 0.75.
        for (float dt : steps) director->getActionManager()->update(dt);
    }
};

// make is a factory so that each action is created inside the loop, for the node it will run on;
// check reads that node after the action has ended.
struct EndCase {
    const char* name;
    std::function<FiniteTimeAction*()> make;
    std::function<void(Node*)> check;
};

TEST_F(Actions, IntervalActionsEndExactlyOnTheirEndValuesUnderUnevenSteps) {
    // The relative actions build on the start state set in the loop below: MoveBy gives (1, 2) +
    // (10, 20) = (11, 22), ScaleBy gives 2 * 3 = 6, RotateBy gives 10 + 400 = 410. Exact
    // comparison is deliberate for positions and scales, since an interpolated last step could
    // miss the end value by a rounding error.
    const std::vector<EndCase> cases = {
        {"MoveTo", [] { return MoveTo::create(1, Vec2(0.3f, -7.1f)); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(0.3f, -7.1f)); }},
        {"MoveBy", [] { return MoveBy::create(1, Vec2(10, 20)); },
         [](Node* n) { EXPECT_EQ(n->getPosition(), Vec2(11, 22)); }},
        {"ScaleTo", [] { return ScaleTo::create(1, 0.7f, 1.3f); },
         [](Node* n) { EXPECT_EQ(n->getScaleX(), 0.7f); EXPECT_EQ(n->getScaleY(), 1.3f); }},
        {"ScaleBy", [] { return ScaleBy::create(1, 3); },
         [](Node* n) { EXPECT_EQ(n->getScaleX(), 6.0f); EXPECT_EQ(n->getScaleY(), 6.0f); }},
        {"RotateTo", [] { return RotateTo::create(1, 45); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 45); EXPECT_FLOAT_EQ(n->getRotationY(), 45); }},
        {"RotateToXY", [] { return RotateTo::create(1, 30, -60); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getRotationX(), 30); EXPECT_FLOAT_EQ(n->getRotationY(), -60); }},
        {"RotateBy", [] { return RotateBy::create(1, 400); },
         [](Node* n) { EXPECT_FLOAT_EQ(n->getRotation(), 410); }},
        {"TintTo", [] { return TintTo::create(1, Color3B(10, 20, 30)); },
         [](Node* n) { EXPECT_EQ(n->getColor(), Color3B(10, 20, 30)); }},
        {"FadeOut", [] { return FadeOut::create(1); }, [](Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"BezierTo", [] { return BezierTo::create(1, {Vec2(50, 60), Vec2(0, 100), Vec2(50, 100)}); },
         [](Node* n) { EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(50, 60), 1e-4f)); }},
        {"ColorTransformTo",
         [] { return ColorTransformTo::create(1, Color4B(0, 128, 255, 64), Color4F(-10, 0, 5.5f, 255)); },
         [](Node* n) {
             // The first colour lands in the node's colour and opacity, the second in its additive
             // colour. The additive part keeps negative and fractional values as they are, without
             // rounding or clamping to a byte.
             EXPECT_EQ(n->getColor(), Color3B(0, 128, 255));
             EXPECT_EQ(n->getOpacity(), 64);
             EXPECT_EQ(n->getAdditiveColor().r, -10);
             EXPECT_EQ(n->getAdditiveColor().b, 5.5f);
             EXPECT_EQ(n->getAdditiveColor().a, 255);
         }},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* n = node();
        // A start state away from the defaults tells relative actions from absolute ones: with
        // scale 1, ScaleBy 3 and ScaleTo 3 would end alike.
        n->setPosition(1, 2);
        n->setScale(2);
        n->setRotation(10);
        Action* action = n->runAction(c.make());
        // 0.3 + 0.45 = 0.75 of a one second action, so it must still be running; the next step
        // takes it to 1.15.
        advance({0.3f, 0.45f});
        EXPECT_FALSE(action->isDone());
        EXPECT_EQ(n->numberOfRunningActions(), 1u);
        advance({0.4f});  // past the end: clamps
        c.check(n);
        // A finished action leaves the manager in the same pass, so the raw action pointer is not
        // used after this point.
        EXPECT_EQ(n->numberOfRunningActions(), 0u);
    }
}

TEST_F(Actions, HalfPlusHalfSecondReachesTheEndAndIntermediateValuesInterpolate) {
    Node* n = node();
    auto* move = MoveTo::create(1, Vec2(100, 50));
    // The manager lets go of the move when it finishes, and isDone() is still read after that.
    move->retain();
    n->runAction(move);
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(50, 25));
    EXPECT_FALSE(move->isDone());
    // The two halves add up to exactly 1.0, so reaching the duration counts as done; no extra step
    // beyond it is needed.
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(100, 50));
    EXPECT_TRUE(move->isDone());
    move->release();
}

TEST_F(Actions, TintToWithAStartColourSetsItThenTweensColourAndOpacity) {
    Node* n = node();
    n->setColor(Color3B(1, 2, 3));
    n->setOpacity(7);
    n->runAction(TintTo::create(1, Color4B(0, 200, 100, 255), Color4F(1, 0, 0.5f, 0.2f)));
    // A step of zero length is enough to start the action and apply its first values.
    advance({0});
    EXPECT_EQ(n->getColor(), Color3B(0, 200, 100));  // the start colour, not the node's
    EXPECT_EQ(n->getOpacity(), 255);
    advance({0.5f});
    // The target channels run from 0 to 1, so (1, 0, 0.5, 0.2) means 255, 0, 127.5 and 51.
    // Halfway, red is 127.5 and rounds to 128, green is 100, blue is (100 + 127.5) / 2 = 113.75
    // and rounds to 114, and opacity is (255 + 51) / 2 = 153.
    EXPECT_EQ(n->getColor(), Color3B(128, 100, 114));
    EXPECT_EQ(n->getOpacity(), 153);
    advance({0.6f});
    EXPECT_EQ(n->getColor(), Color3B(255, 0, 128));
    EXPECT_EQ(n->getOpacity(), 51);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(Actions, RotateToTurnsTheShortWay) {
    const struct {
        float from, to, half, end;
    } cases[] = {
        {350, 10, 360, 370},   // up through 0: 350 → 370 (= 10)
        {10, 350, 0, -10},     // down through 0: 10 → -10 (= 350)
        {-350, -10, -360, -370},
        {90, 180, 135, 180},   // no wrap either way
        {0, 180, 90, 180},     // exactly half a turn goes the given way
    };
    int n = 0;
    for (const auto& c : cases) {
        Node* target = node();
        target->setRotation(c.from);
        target->runAction(RotateTo::create(1, c.to));
        advance({0.5f});
        EXPECT_FLOAT_EQ(target->getRotation(), c.half) << c.from << " → " << c.to;
        advance({0.5f});
        EXPECT_FLOAT_EQ(target->getRotation(), c.end) << c.from << " → " << c.to;
        ++n;
    }
    EXPECT_EQ(n, 5);
}

TEST_F(Actions, SequenceHandsTheRestOfAStepToTheNextChildAndFiresCallbacksOnce) {
    Node* n = node();
    int calls = 0;
    n->runAction(Sequence::create({MoveTo::create(0.5f, Vec2(10, 0)), CallFunc::create([&] { ++calls; }),
                                   MoveTo::create(0.5f, Vec2(10, 20))}));
    // The first move uses 0.5 of the step, the callback takes no time, and the remaining 0.2 goes
    // to the second move: 20 * 0.2 / 0.5 = 8.
    advance({0.7f});
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(10, 8), 1e-4f));
    advance({0.3f});
    EXPECT_EQ(n->getPosition(), Vec2(10, 20));
    // Finishing the sequence must not fire the callback a second time.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(Actions, OneLargeStepRunsEveryInstantChildOfASequenceInOrder) {
    Node* n = node();
    // Each callback adds a lower-case letter when it sees the expected visibility and a capital
    // otherwise, so a wrong order shows in the string.
    std::string order;
    n->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { order += "a"; }),
                                   Hide::create(), CallFunc::create([&] { order += n->isVisible() ? "V" : "h"; }),
                                   DelayTime::create(0.2f), Show::create(),
                                   CallFunc::create([&] { order += n->isVisible() ? "v" : "H"; })}));
    // The children last 0.3 in total. One step of 5 has to pass through all of them, with Hide and
    // Show taking effect between the callbacks.
    advance({5.0f});
    EXPECT_EQ(order, "ahv");
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
}

TEST_F(Actions, SpawnAndRepeatEndExactly) {
    Node* n = node();
    n->runAction(Spawn::create({MoveTo::create(1, Vec2(100, 0)), ScaleTo::create(0.5f, 3)}));
    advance({0.25f, 0.25f});
    // The shorter child is done at 0.5 and holds its end value while the move, now halfway, goes
    // on.
    EXPECT_EQ(n->getScale(), 3.0f);
    EXPECT_EQ(n->getPosition(), Vec2(50, 0));
    advance({0.25f, 0.3f});
    EXPECT_EQ(n->getPosition(), Vec2(100, 0));
    EXPECT_EQ(n->numberOfRunningActions(), 0u);

    Node* r = node();
    int loops = 0;
    r->runAction(Repeat::create(
        Sequence::create({MoveBy::create(0.5f, Vec2(10, 0)), CallFunc::create([&] { ++loops; })}), 3));
    advance({0.4f, 0.4f});  // one loop and 0.3 of the next
    // 0.8 elapsed is one loop of 0.5 plus 0.3 of the next, so x is 10 + 10 * 0.3 / 0.5 = 16.
    EXPECT_EQ(loops, 1);
    EXPECT_TRUE(r->getPosition().fuzzyEquals(Vec2(16, 0), 1e-4f));
    // 1.6 elapsed is more than the three loops need (1.5). The extra 0.1 is dropped and no fourth
    // loop starts.
    advance({0.4f, 0.4f});
    EXPECT_EQ(loops, 3);
    EXPECT_TRUE(r->getPosition().fuzzyEquals(Vec2(30, 0), 1e-4f));
    EXPECT_EQ(r->numberOfRunningActions(), 0u);
}

TEST_F(Actions, RepeatForeverCarriesTheOverrunIntoTheNextLoop) {
    Node* n = node();
    n->runAction(RepeatForever::create(MoveBy::create(1, Vec2(10, 0))));
    // The second step crosses the loop's end at 1.0 with 0.5 left over, which is spent in the next
    // loop: 10 + 5 = 15. Dropping the overrun would leave x at 10.
    advance({0.75f, 0.75f});
    EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(15, 0), 1e-4f));
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
}

// A repeated sequence is stepped by a direct call, which must keep the loop
// timing of the general path and must not bypass a step overridden by a
// class derived from Sequence.
TEST_F(Actions, RepeatedSequenceLoopsExactlyAndDerivedSequencesKeepTheirStep) {
    Node* n = node();
    n->runAction(RepeatForever::create(Sequence::create(
        {MoveBy::create(0.5f, Vec2(10, 0)), ScaleTo::create(0.5f, 2), RotateBy::create(0.5f, 90)})));
    // At 0.75 the move is finished and the scale, from 1 to 2, is halfway.
    advance({0.25f, 0.5f});  // half of the scale
    EXPECT_EQ(n->getPosition(), Vec2(10, 0));
    EXPECT_NEAR(n->getScale(), 1.5f, 1e-5f);
    advance({0.75f, 0.25f});  // the loop ends at 1.5 s, 0.25 s into the next move
    // The rotation belongs to the finished first loop; the second loop is still in its move, at 10
    // + 5 = 15.
    EXPECT_EQ(n->getRotation(), 90.0f);
    EXPECT_TRUE(n->getPosition().fuzzyEquals(Vec2(15, 0), 1e-4f));

    // Counts calls through the virtual step, so a direct call to Sequence::step would leave the
    // counter too low.
    struct CountingSequence : Sequence {
        using Sequence::Sequence;
        void step(float dt) override {
            ++steps;
            Sequence::step(dt);
        }
        int steps = 0;
    };
    Node* m = node();
    auto* counting = new CountingSequence(std::vector<FiniteTimeAction*>{MoveBy::create(1, Vec2(4, 0))});
    // Hands the creation reference to the pool. No drain follows, so the counter can still be read
    // after the steps.
    counting->autorelease();
    m->runAction(RepeatForever::create(counting));
    advance({0.5f, 0.75f});
    EXPECT_EQ(counting->steps, 3);  // two steps and the overrun into the second loop
    // 1.25 elapsed is one whole loop and a quarter of the second: 4 + 1 = 5.
    EXPECT_TRUE(m->getPosition().fuzzyEquals(Vec2(5, 0), 1e-4f));
}

// The manager steps the common frame of a looping sequence itself. Two twin
// nodes run the same loop, one through the manager and one by calling the
// action's own step, with the same uneven steps and the same calls from
// outside between them (a sequence stepped or restarted by hand, a child
// restarted by hand, the loop shortened, a pause, a removal and a new run): every frame both
// nodes must hold exactly the same values.
TEST_F(Actions, ManagerStepOfALoopingSequenceMatchesTheActionsOwnStep) {
    auto makeLoop = [] {
        return RepeatForever::create(Sequence::create({
            MoveBy::create(0.3f, Vec2(7, -3)), ScaleTo::create(0.25f, 1.5f, 0.5f), RotateTo::create(0.2f, 120),
            DelayTime::create(0.1f), MoveTo::create(0.35f, Vec2(-4, 9)), ScaleBy::create(0.15f, 2),
            RotateBy::create(0.3f, 30, -45), BezierBy::create(0.2f, {Vec2(5, 5), Vec2(1, 2), Vec2(3, 4)}),
        }));
    };
    Node* managed = node();
    Node* twin = node();
    RepeatForever* loop = makeLoop();
    RepeatForever* own = makeLoop();
    own->retain();
    managed->runAction(loop);
    own->startWithTarget(twin);
    auto both = [&](const std::function<void(RepeatForever*, Node*)>& call) {
        call(loop, managed);
        call(own, twin);
    };
    const float steps[] = {1 / 60.0f, 1 / 30.0f, 0.004f, 0.11f, 1 / 60.0f, 0.07f, 0.0f, 0.2f};
    int compared = 0;
    for (int frame = 0; frame < 240; ++frame) {
        const float dt = steps[frame % 8];
        switch (frame) {
            case 40: both([](RepeatForever* r, Node*) { r->getInnerAction()->step(0.05f); }); break;
            case 70: both([](RepeatForever* r, Node* n) { r->getInnerAction()->startWithTarget(n); }); break;
            case 100: {
                // The running child (the first, after the restart) started again from where the node is.
                both([](RepeatForever* r, Node* n) {
                    static_cast<Sequence*>(r->getInnerAction())->actionAt(0)->startWithTarget(n);
                });
                break;
            }
            case 120: both([](RepeatForever* r, Node*) { r->getInnerAction()->setDuration(0.2f); }); break;
            case 130: director->getActionManager()->pauseTarget(managed); break;
            case 150: director->getActionManager()->resumeTarget(managed); break;
            case 180: {
                managed->stopAllActions();
                own->stop();
                loop = makeLoop();
                own->release();
                own = makeLoop();
                own->retain();
                managed->runAction(loop);
                own->startWithTarget(twin);
                break;
            }
            default: break;
        }
        director->getActionManager()->update(dt);
        if (frame < 130 || frame >= 150) own->step(dt);
        ASSERT_EQ(managed->getPosition(), twin->getPosition()) << "frame " << frame;
        ASSERT_EQ(managed->getScaleX(), twin->getScaleX()) << "frame " << frame;
        ASSERT_EQ(managed->getScaleY(), twin->getScaleY()) << "frame " << frame;
        ASSERT_EQ(managed->getRotationX(), twin->getRotationX()) << "frame " << frame;
        ASSERT_EQ(managed->getRotationY(), twin->getRotationY()) << "frame " << frame;
        ++compared;
    }
    EXPECT_EQ(compared, 240);
    EXPECT_NE(managed->getPosition(), Vec2()) << "the loop moved the node";
    own->stop();
    own->release();
}

// The same for several targets while others leave the manager (their
// places are taken by the ones after them) and one gets a second action.
TEST_F(Actions, LoopingSequencesStayWithTheirTargetsAsOthersLeave) {
    auto makeLoop = [](float f) {
        return RepeatForever::create(Sequence::create(
            {MoveBy::create(0.2f, Vec2(f, -f)), ScaleTo::create(0.15f, 1 + f / 10), RotateBy::create(0.1f, f)}));
    };
    constexpr int kPairs = 6;
    std::vector<Node*> managed, twins;
    std::vector<std::vector<Action*>> own(kPairs);
    for (int i = 0; i < kPairs; ++i) {
        managed.push_back(node());
        twins.push_back(node());
        managed[i]->runAction(makeLoop(static_cast<float>(i + 1)));
        Action* copy = makeLoop(static_cast<float>(i + 1));
        copy->retain();
        copy->startWithTarget(twins[i]);
        own[i].push_back(copy);
    }
    int compared = 0;
    for (int frame = 0; frame < 90; ++frame) {
        if (frame == 20) {
            for (int i : {0, 2}) {
                managed[i]->stopAllActions();
                for (Action* a : own[i]) { a->stop(); a->release(); }
                own[i].clear();
            }
        }
        if (frame == 35) {
            managed[3]->runAction(MoveBy::create(0.5f, Vec2(0, 20)));
            Action* extra = MoveBy::create(0.5f, Vec2(0, 20));
            extra->retain();
            extra->startWithTarget(twins[3]);
            own[3].push_back(extra);
        }
        director->getActionManager()->update(1 / 60.0f);
        for (int i = 0; i < kPairs; ++i) {
            for (Action* a : own[i]) if (!a->isDone()) a->step(1 / 60.0f);
            ASSERT_EQ(managed[i]->getPosition(), twins[i]->getPosition()) << "pair " << i << " frame " << frame;
            ASSERT_EQ(managed[i]->getScaleX(), twins[i]->getScaleX()) << "pair " << i << " frame " << frame;
            ASSERT_EQ(managed[i]->getRotation(), twins[i]->getRotation()) << "pair " << i << " frame " << frame;
            ++compared;
        }
    }
    EXPECT_EQ(compared, 90 * kPairs);
    EXPECT_EQ(managed[3]->numberOfRunningActions(), 1u) << "the move ended, the loop goes on";
    for (auto& actions : own)
        for (Action* a : actions) { a->stop(); a->release(); }
}

// A loop whose callback pauses its own target stays paused from the next
// frame on, and goes on from the same place once resumed.
TEST_F(Actions, LoopPausedByItsOwnCallbackStaysPaused) {
    Node* n = node();
    ActionManager* manager = director->getActionManager();
    n->runAction(RepeatForever::create(Sequence::create({
        MoveBy::create(0.1f, Vec2(10, 0)),
        CallFunc::create([manager, n] { manager->pauseTarget(n); }),
        MoveBy::create(0.5f, Vec2(0, 10)),
    })));
    for (int i = 0; i < 6; ++i) manager->update(0.03f);  // the pause comes at 0.1 s, 0.02 s into the second move
    const Vec2 paused = n->getPosition();
    EXPECT_NEAR(paused.y, 0.4f, 1e-4f);
    for (int i = 0; i < 10; ++i) manager->update(0.03f);
    EXPECT_EQ(n->getPosition(), paused);
    manager->resumeTarget(n);
    manager->update(0.05f);
    EXPECT_NEAR(n->getPosition().y, paused.y + 1.0f, 1e-4f);
}

TEST_F(Actions, SpeedRateChangesTakeEffectMidRun) {
    Node* n = node();
    auto* speed = Speed::create(MoveTo::create(2, Vec2(100, 0)), 1);
    // Kept so that isDone() can be read after the manager has dropped the finished action.
    speed->retain();
    n->runAction(speed);
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(25, 0));
    // The rate scales each step and not the time already spent. At rate 2 the next 0.5 counts as
    // 1.0, which makes 1.5 of 2 and x = 75; scaling the whole elapsed time would already give 100.
    speed->setSpeed(2);
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(75, 0));
    EXPECT_FALSE(speed->isDone());
    advance({0.5f});  // would be 125: clamps
    EXPECT_EQ(n->getPosition(), Vec2(100, 0));
    EXPECT_TRUE(speed->isDone());
    EXPECT_EQ(n->numberOfRunningActions(), 0u);
    speed->release();
}

TEST_F(Actions, CachedSequenceRunsAgainFromTheStartAndClonesAreIndependent) {
    Node* a = node();
    Node* b = node();
    int calls = 0;
    auto* cached = Sequence::create({MoveBy::create(1, Vec2(10, 0)), CallFunc::create([&] { ++calls; })});
    // The wrapping Speed releases the sequence once it has finished, so the test's own reference
    // is what allows the second run.
    cached->retain();
    a->runAction(Speed::create(cached, 1));
    b->runAction(cached->clone());
    advance({1.0f});
    // Both the sequence and its clone reach the callback, and both callbacks count in the same
    // variable.
    EXPECT_EQ(calls, 2);
    a->setPosition(0, 0);
    // The second run takes its start from the node's present position, and at rate 2 the first
    // 0.25 covers half of the move: x = 5.
    a->runAction(Speed::create(cached, 2));  // re-run of the finished cached sequence
    advance({0.25f});
    EXPECT_EQ(a->getPosition(), Vec2(5, 0));
    advance({0.25f});
    EXPECT_EQ(a->getPosition(), Vec2(10, 0));
    EXPECT_EQ(calls, 3);
    cached->release();
}

TEST_F(Actions, CallbackMayStopEverythingOrRestartFromInsideAStep) {
    Node* n = node();
    // The move has zero length, so it would finish within the same step if the sequence went on
    // after the callback.
    n->runAction(Sequence::create({CallFunc::create([&] { n->stopAllActions(); }), MoveTo::create(0, Vec2(99, 99))}));
    n->runAction(MoveTo::create(1, Vec2(50, 0)));
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));  // the move after the callback never ran
    // The second action on the node was stopped before its turn, which is why x shows no part of
    // its move either.
    EXPECT_EQ(n->numberOfRunningActions(), 0u);

    // A callback that starts a new action: it first steps on the next pass.
    Node* m = node();
    m->runAction(Sequence::create({DelayTime::create(0.5f), CallFunc::create([&] {
                                       m->runAction(MoveBy::create(1, Vec2(10, 0)));
                                   })}));
    advance({1.0f});
    EXPECT_EQ(m->getPosition(), Vec2(0, 0));
    // The one running action is the new move. The 0.5 left over from the sequence is not passed on
    // to it.
    EXPECT_EQ(m->numberOfRunningActions(), 1u);
    advance({0.5f});
    EXPECT_EQ(m->getPosition(), Vec2(5, 0));

    // A callback that stops its own sequence and runs the same cached
    // sequence again on the node (an animation replayed from its end handler).
    Node* k = node();
    int plays = 0;
    // Declared before the sequence is built because the callback captures it by reference and
    // reads it only when it fires.
    Sequence* replay = nullptr;
    replay = Sequence::create({MoveBy::create(0.5f, Vec2(1, 0)), CallFunc::create([&] {
                                   // The first two ends restart the sequence and the third does
                                   // not, so it plays three times.
                                   if (++plays < 3) {
                                       k->stopAllActions();
                                       k->runAction(replay);
                                   }
                               })});
    // stopAllActions() takes away the manager's reference while the sequence is in the middle of
    // its own step; this one keeps it alive for the restart.
    replay->retain();
    k->runAction(replay);
    // A restarted sequence first steps on the next pass, so three passes give x = 3 and the fourth
    // finds nothing to run.
    advance({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(k->getPosition(), Vec2(3, 0));
    replay->release();
}

TEST_F(Actions, CallbackMayStopAndDropOtherNodesDuringThePass) {
    Node* early = node();
    Node* caller = node();
    Node* late = node();
    // The order of these runAction calls is the order of the pass: early has been stepped when the
    // callback fires, late has not.
    early->runAction(MoveBy::create(1, Vec2(10, 0)));
    late->runAction(MoveBy::create(1, Vec2(10, 0)));
    caller->runAction(CallFunc::create([&] {
        early->stopAllActions();
        late->stopAllActions();
        late->removeFromParent();  // its last owner apart from the manager
        late = nullptr;
    }));
    // Takes the pool's references away, so that the scene and the manager are the only owners and
    // the live count below is exact.
    AutoreleasePool::current().drain();
    const uint64_t before = Ref::liveObjects();
    advance({0.5f});
    EXPECT_EQ(early->getPosition(), Vec2(5, 0));  // stepped before the call
    EXPECT_EQ(early->numberOfRunningActions(), 0u);
    // The caller is gone as well, since its single instant action finished in this pass.
    EXPECT_EQ(director->getActionManager()->targetCount(), 0u);
    EXPECT_EQ(Ref::liveObjects(), before - 4);  // the late node and the three actions
    advance({0.5f});
    EXPECT_EQ(early->getPosition(), Vec2(5, 0));
}

// A manager whose last reference goes in one of its callbacks finishes the
// pass on a held self; an update from inside the pass does nothing; an
// action started by hand holds its node until it stops.
TEST_F(Actions, AManagerReleasedByItsOwnCallbackAndActionsStartedByHand) {
    ActionManager* own = ActionManager::create();
    Node* n = node();
    int later = 0;
    own->addAction(Sequence::create({CallFunc::create([&] {
                                         own->update(1);  // ignored
                                         own->release();
                                     }),
                                     CallFunc::create([&] { ++later; }), MoveBy::create(1, Vec2(10, 0))}),
                   n, false);
    own->update(0.5f);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(n->getPosition(), Vec2(5, 0));  // stepped once, not again from inside

    MoveBy* move = MoveBy::create(1, Vec2(10, 0));
    move->retain();
    Node* loose = Node::create();
    move->startWithTarget(loose);
    AutoreleasePool::current().drain();  // the node's own reference goes
    move->step(0.5f);
    EXPECT_EQ(loose->getPosition(), Vec2(5, 0));
    const uint64_t before = Ref::liveObjects();
    move->stop();
    EXPECT_EQ(Ref::liveObjects(), before - 1);
    EXPECT_EQ(move->getOriginalTarget(), nullptr);
    move->release();
}

// Many targets take the pass that prefetches ahead: nodes dropped by a
// callback a few targets ahead of the pass, and targets added during it,
// behave as with few targets.
TEST_F(Actions, ManyTargetsDroppedAndAddedDuringThePass) {
    constexpr int kCount = 600;
    std::vector<Node*> nodes;
    for (int i = 0; i < kCount; ++i) nodes.push_back(node());
    for (int i = 0; i < kCount; ++i) {
        std::vector<FiniteTimeAction*> steps{MoveBy::create(1, Vec2(10, 0))};
        // True for 200 values of i, from 0 to 597. The victim at i + 2 comes later in the pass, so
        // it is dropped before it has been stepped.
        if (i % 3 == 0 && i + 2 < kCount) {
            // Stops the target two ahead, removes it from the scene, and
            // starts an action on a new node.
            steps.insert(steps.begin(), CallFunc::create([this, &nodes, i] {
                if (!nodes[i + 2]) return;  // the next loop
                nodes[i + 2]->stopAllActions();
                nodes[i + 2]->removeFromParent();
                // The null is what the guard above and the final check rely on; the removed node
                // must not be touched through this pointer again.
                nodes[i + 2] = nullptr;
                node()->runAction(MoveBy::create(1, Vec2(0, 10)));
            }));
        }
        nodes[i]->runAction(RepeatForever::create(Sequence::create(steps)));
    }
    ActionManager* manager = director->getActionManager();
    advance({0.5f});
    EXPECT_EQ(manager->targetCount(), static_cast<size_t>(kCount));  // 200 dropped, 200 added
    advance({0.5f});
    for (int i = 0; i < kCount; ++i) {
        if (i % 3 == 2) {
            EXPECT_EQ(nodes[i], nullptr) << i;
        } else {
            EXPECT_TRUE(nodes[i]->getPosition().fuzzyEquals(Vec2(10, 0), 1e-4f)) << i;
        }
    }
    // A new node that had already been stepped in the pass that created it would stand at (0, 10)
    // by now.
    size_t added = 0;
    for (Node* child : scene->getChildren()) {
        if (child->getPosition() == Vec2(0, 5)) ++added;  // stepped once, on the second pass
    }
    EXPECT_EQ(added, 200u);
}

TEST_F(Actions, CallFuncPassesTargetAndRetainedData) {
    Node* n = node();
    Node* other = Node::create();
    // This node is in no scene, so only this reference keeps it alive through the drain below.
    other->retain();
    auto* data = Integer::create(42);
    Node* seenTarget = nullptr;
    int seenValue = 0;
    n->runAction(CallFunc::create(
        [&](Node* target, Ref* d) {
            seenTarget = target;
            seenValue = static_cast<Integer*>(d)->getValue();
        },
        data, other));
    AutoreleasePool::current().drain();  // the action keeps the data alive
    // An instant action fires even on a step of zero length. The target given at creation is
    // passed to the callback, not the node that runs the action.
    advance({0.0f});
    EXPECT_EQ(seenTarget, other);
    EXPECT_EQ(seenValue, 42);
    other->release();
}

TEST_F(Actions, ManagerPausesResumesAndStopsByTag) {
    Node* n = node();
    Action* tagged = MoveBy::create(1, Vec2(10, 0));
    tagged->setTag(7);
    n->runAction(tagged);
    n->runAction(ScaleTo::create(1, 2));
    EXPECT_EQ(n->getActionByTag(7), tagged);
    n->pauseSchedulerAndActions();
    // Time that passes while the node is paused is lost and not caught up on resume: x is 5 after
    // the next step, not 10.
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    n->resumeSchedulerAndActions();
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(5, 0));
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    EXPECT_EQ(n->numberOfRunningActions(), 1u);
    // Only the tagged move was stopped. The scale has now had 1.0 of unpaused time and reaches its
    // end.
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(5, 0));
    EXPECT_EQ(n->getScale(), 2.0f);
}

TEST_F(Actions, ActionsOfANodeOutsideARunningSceneWaitUntilItEnters) {
    Node* n = Node::create();
    n->runAction(MoveBy::create(1, Vec2(10, 0)));
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    scene->addChild(n);
    // The 0.5 spent outside the scene does not count, so the move is only halfway here.
    advance({0.5f});
    EXPECT_EQ(n->getPosition(), Vec2(5, 0));
}

}  // namespace
