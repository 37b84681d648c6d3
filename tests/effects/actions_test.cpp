// The arrow's curve and facing, the data-carrying call action's handlers,
// and the per-node clock.
#include <gtest/gtest.h>

#include <cmath>

#include "ani/play_Fixture.h"
#include "effects/CCArrowBezier.h"
#include "effects/CCCallFuncNDD.h"
#include "effects/CCSchedulerExt.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/CompositeActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Values.h"
#include "engine/base/ScriptEngine.h"
#include "engine/script/ScriptHandlers.h"

using engine::Vec2;
using play_test::PlayFixture;

namespace {
::testing::AssertionResult near(Vec2 a, Vec2 b, float tolerance = 1e-3f) {
    // Each axis is compared on its own, with the bound included. A NaN coordinate makes the
    // comparison false and so counts as a mismatch.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}
}  // namespace

using Actions = PlayFixture;

TEST_F(Actions, ArrowFollowsTheQuadraticCurveAndFacesItsMotion) {
    engine::Node* arrow = engine::Node::create();
    scene->addChild(arrow);
    arrow->setPosition(200, 100);
    arrow->setRotation(33);
    // The points are offsets from the arrow's position at the start: first the end, then the
    // control point. The path checked here depends on these two alone; the third, far off at (999,
    // 999), must leave no trace in it.
    auto* action = varn::CCArrowBezier::create(1.0f, {Vec2(100, 0), Vec2(50, 100), Vec2(999, 999)}, true);
    arrow->runAction(action);
    step(0);  // t = 0: placed at the start, rotation untouched
    EXPECT_TRUE(near(arrow->getPosition(), Vec2(200, 100)));
    EXPECT_FLOAT_EQ(arrow->getRotation(), 33);
    // The half second is split so that the last move is tiny. From t = 0.49 to 0.5 the offset goes
    // from (49, 49.98) to (50, 50), a slope of about 1.1° and within the tolerance of 2° below. A
    // single step of 0.5 would span a chord of 45°.
    step(0.49f);
    step(0.01f);
    EXPECT_TRUE(near(arrow->getPosition(), Vec2(250, 150)));  // (50, 50) at t = 0.5
    // at the top of the curve it moves right: a ≈ 180°, rotation ≈ −360
    EXPECT_NEAR(std::remainder(arrow->getRotation(), 360.0f), 0, 2);
    step(0.5f);
    // The end offset (100, 0) is added to the start (200, 100).
    EXPECT_TRUE(near(arrow->getPosition(), Vec2(300, 100)));

    // straight up (the control point on the line): rotation −90
    engine::Node* up = engine::Node::create();
    scene->addChild(up);
    up->runAction(varn::CCArrowBezier::create(1.0f, {Vec2(0, 100), Vec2(0, 50), Vec2()}, true));
    step(0);
    step(0.25f);
    EXPECT_NEAR(up->getRotation(), -90, 1e-3);

    // straight right: −360 (facing right)
    engine::Node* right = engine::Node::create();
    scene->addChild(right);
    right->runAction(varn::CCArrowBezier::create(1.0f, {Vec2(100, 0), Vec2(50, 0), Vec2()}, true));
    step(0);
    step(0.25f);
    // Compared without folding full turns, so the value has to be −360 itself and not the
    // equivalent 0.
    EXPECT_NEAR(right->getRotation(), -360, 1e-3);

    // without facing it keeps its rotation
    engine::Node* flat = engine::Node::create();
    scene->addChild(flat);
    flat->setRotation(12);
    flat->runAction(varn::CCArrowBezier::create(1.0f, {Vec2(100, 0), Vec2(50, 100), Vec2()}, false));
    step(0);
    step(0.5f);
    EXPECT_TRUE(near(flat->getPosition(), Vec2(50, 50)));
    EXPECT_FLOAT_EQ(flat->getRotation(), 12);
}

TEST_F(Actions, ArrowAddsTheMovesOfOtherActionsAndCopiesItsCurve) {
    engine::Node* arrow = engine::Node::create();
    scene->addChild(arrow);
    // The reference held here keeps the action usable after it has run to its end, because it is
    // cloned further down.
    engine::RefPtr<varn::CCArrowBezier> curve(
        varn::CCArrowBezier::create(1.0f, {Vec2(100, 0), Vec2(50, 100), Vec2()}, false));
    arrow->runAction(curve.get());
    step(0);
    step(0.5f);
    arrow->setPosition(arrow->getPosition() + Vec2(0, -40));  // another move in between
    step(0.5f);
    // The curve ends at (100, 0) and the outside move of (0, -40) survives. An action that wrote
    // absolute positions from its start would put the arrow back at (100, 0).
    EXPECT_TRUE(near(arrow->getPosition(), Vec2(100, -40)));

    varn::CCArrowBezier* copy = curve->clone();
    EXPECT_EQ(copy->getEndPoint(), Vec2(100, 0));
    EXPECT_EQ(copy->getControlPoint(), Vec2(50, 100));
    EXPECT_FALSE(copy->isFacingMotion());
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
}

TEST_F(Actions, CallFuncNDDCallsWithTargetAndArgumentsAndCopiesOwnTheirHandler) {
    // Running the chunk creates the global table and leaves the inner function on the stack, which
    // is then registered as the handler. The table holds one string per call, so both the number
    // of calls and their arguments can be checked.
    ASSERT_EQ(luaL_loadstring(L, "calls = {}; return function(node, a, b) "
                                 "calls[#calls + 1] = tostring(node ~= nil) .. ',' .. a .. ',' .. b end"),
              0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    const int handler = engine::script::registerHandler(L, -1);
    lua_pop(L, 1);
    // Taken after the registration, so this count already includes the original handler.
    const int before = engine::script::handlerCount(L);

    engine::Array* args = engine::Array::create();
    args->addObject(engine::String::create("x"));
    args->addObject(engine::Integer::create(7));
    engine::Node* target = engine::Node::create();
    scene->addChild(target);
    engine::RefPtr<varn::CCCallFuncNDD> action(varn::CCCallFuncNDD::create(handler, args));
    // One reference comes from the creation, still waiting in the pool, and one from the action.
    // The action's own reference keeps the arguments alive across the drains below.
    EXPECT_EQ(args->referenceCount(), 2u);
    {
        engine::RefPtr<varn::CCCallFuncNDD> copy(action->clone());
        EXPECT_NE(copy->getHandler(), handler);
        EXPECT_GT(copy->getHandler(), 0);
        // The argument array is shared between the two actions, while the handler is duplicated.
        EXPECT_EQ(copy->getArguments(), args);
        EXPECT_EQ(engine::script::handlerCount(L), before + 1);
        target->runAction(engine::Sequence::create({copy.get()}));
        step(0);
        // Drops the pending autoreleased references, so that they do not keep the copy alive past
        // the end of this scope.
        pool.drain();
    }
    // the copy is gone and took only its own handler with it
    step(0);
    pool.drain();
    EXPECT_EQ(engine::script::handlerCount(L), before);
    // The original runs after its copy has been destroyed, which shows that its handler is still
    // registered.
    target->runAction(action.get());
    step(0);
    lua_getglobal(L, "calls");
    EXPECT_EQ(lua_objlen(L, -1), 2u);
    // Lua arrays start at 1, so this is the second call, the one made by the original. Its "true"
    // says that the node argument was not nil.
    lua_rawgeti(L, -1, 2);
    EXPECT_STREQ(lua_tostring(L, -1), "true,x,7");
    lua_pop(L, 2);

    engine::RefPtr<varn::CCCallFuncNDD> silent(varn::CCCallFuncNDD::create(0, nullptr));
    EXPECT_EQ(silent->getClassTypeInfo(), action->getClassTypeInfo());
    EXPECT_NE(action->getClassTypeInfo(), 0u);
}

namespace {
// Counts what native code asks of the script runtime.
class RecordingScriptEngine : public engine::ScriptEngine {
public:
    int executeString(const char*) override { return 0; }
    int executeScriptFile(const char*) override { return 0; }
    int executeGlobalFunction(const char*) override { return 0; }
    // The comma operator counts the call and then returns 0.
    int executeWithArgs(int, engine::Array*) override { return ++calls, 0; }
    int executeWithTargetAndArgs(int, engine::Ref*, engine::Array*) override { return ++calls, 0; }
    void releaseHandler(int) override { ++releases; }
    // The offset makes a copied handler recognisable: 5 becomes 105.
    int copyHandler(int handler) override { return ++copies, handler + 100; }
    int calls = 0, releases = 0, copies = 0;
};
}  // namespace

// Handler 0 stands for "no handler": nothing is called, copied or released.
TEST(CallFuncNDD, HandlerZeroAsksNothingOfTheScripts) {
    auto* recorder = new RecordingScriptEngine();
    engine::ScriptEngineManager::instance().setScriptEngine(recorder);
    {
        // The pool's scope ends before the counters are checked, because the autoreleased actions
        // give their handlers back when they are destroyed.
        engine::AutoreleasePool pool;
        varn::CCCallFuncNDD* silent = varn::CCCallFuncNDD::create(0, nullptr);
        silent->execute();
        EXPECT_EQ(silent->clone()->getHandler(), 0);
        varn::CCCallFuncNDD* called = varn::CCCallFuncNDD::create(5, nullptr);
        called->execute();
        EXPECT_EQ(called->clone()->getHandler(), 105);
    }
    // the handler 5 and its copy were called once and released with their actions
    EXPECT_EQ(recorder->calls, 1);
    // Handler 5 was copied once; cloning the silent action added nothing. The two releases are for
    // 5 and 105.
    EXPECT_EQ(recorder->copies, 1);
    EXPECT_EQ(recorder->releases, 2);
    engine::ScriptEngineManager::instance().removeScriptEngine();
}

TEST_F(Actions, SchedulerExtRunsOnlyWhenTicked) {
    varn::CCSchedulerExt* clock = varn::CCSchedulerExt::create();
    ASSERT_NE(clock->getActionManager(), nullptr);
    engine::Node* node = engine::Node::create();
    scene->addChild(node);
    // Both are replaced before anything is started: the scheduler drives the timed callback and
    // the action manager drives the move. With one of them left on the director, that half would
    // go on running with the frames.
    node->setScheduler(clock);
    node->setActionManager(clock->getActionManager());
    node->runAction(engine::MoveBy::create(1.0f, Vec2(100, 0)));
    int ticks = 0;
    node->schedule([&ticks](float) { ++ticks; }, "count");

    // the director's frames do not move it: frozen
    for (int i = 0; i < 10; ++i) step(0.1f);
    EXPECT_EQ(node->getPositionX(), 0);
    EXPECT_EQ(ticks, 0);
    // scheduled on the director's clock it still does nothing
    engine::Director::getInstance()->getScheduler()->scheduleUpdate(clock, 0, false,
                                                                    [clock](float dt) { clock->update(dt); });
    step(0.5f);
    EXPECT_EQ(node->getPositionX(), 0);
    // The callback holds a bare pointer to the clock, so it is taken off before the clock is
    // removed.
    engine::Director::getInstance()->getScheduler()->unscheduleUpdate(clock);

    // half speed: frames of 0.1 s ticked as 0.05 s
    for (int i = 0; i < 10; ++i) clock->onCallUpdate(0.05f);
    EXPECT_NEAR(node->getPositionX(), 50, 1e-3);
    EXPECT_EQ(ticks, 10);
    // The remaining half second completes the move, and the finished action leaves the manager.
    clock->onCallUpdate(0.5f);
    EXPECT_NEAR(node->getPositionX(), 100, 1e-3);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    varn::CCSchedulerExt::remove(nullptr);  // nothing
    // The node still refers to the clock's scheduler and action manager, so it is taken off the
    // scene and the pool drained before the clock goes.
    node->removeFromParent();
    pool.drain();
    varn::CCSchedulerExt::remove(clock);
}
