// Node tree: draw order, transforms, life cycle, lifetimes and replaceable clocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EngineFixture.h"
#include "support/TestSupport.h"
#include "engine/actions/Actions.h"
#include "engine/renderer/NullRenderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scheduler/Scheduler.h"

using namespace engine;
using varn_test::EngineTest;

namespace {

// Appends its name to a shared log when drawn, entered, left or destroyed.
class Probe : public Node {
public:
    // The constructor is private, so each probe comes from here and is already in the autorelease
    // pool; tests never delete one.
    static Probe* create(std::string name, std::string* log) {
        auto* probe = new Probe(std::move(name), log);
        probe->autorelease();
        return probe;
    }
    // Submits one empty command, so each drawn probe counts as exactly one draw call in the
    // renderer.
    void draw(Renderer& renderer, const AffineTransform&) override {
        *log_ += "d" + name_ + " ";
        renderer.submitCustom({});
    }
    // The base call comes first and enters the children, so a child's "+" is logged before its
    // parent's.
    void onEnter() override {
        Node::onEnter();
        *log_ += "+" + name_ + " ";
    }
    // Logs before the base call, which makes the parent's "-" come before its children's, the
    // mirror image of entering.
    void onExit() override {
        *log_ += "-" + name_ + " ";
        Node::onExit();
    }
    // Runs before the Node destructor lets go of the children, so a parent's "~" precedes that of
    // a child only it held.
    ~Probe() override { *log_ += "~" + name_ + " "; }

private:
    Probe(std::string name, std::string* log) : name_(std::move(name)), log_(log) {}
    std::string name_;
    // Not owned. It is written to even from the destructor, so the string must outlive the probe.
    std::string* log_;
};

// Probes log into the fixture, which outlives them (the director's
// teardown destroys what the tests left in the tree).
class Scene_ : public EngineTest {
protected:
    std::string log;
};

TEST_F(Scene_, ChildrenDrawByZThenArrivalWithNegativeZBeforeTheParent) {
    Probe* parent = Probe::create("P", &log);
    scene->addChild(parent);
    parent->addChild(Probe::create("a", &log), 0);
    parent->addChild(Probe::create("b", &log), -1);
    Probe* c = Probe::create("c", &log);
    parent->addChild(c, 0);
    parent->addChild(Probe::create("d", &log), -1);
    parent->addChild(Probe::create("e", &log), 1);
    parent->addChild(Probe::create("f", &log), 0);
    // The scene is running, so adding the probes has logged their "+" entries; only drawing should
    // remain.
    log.clear();
    NullRenderer renderer;
    renderer.beginFrame();
    scene->visit(renderer, AffineTransform::identity());
    renderer.endFrame();
    // Both children of z -1 come before the parent, in the order they arrived. Then follow a, c
    // and f of z 0, and last e of z 1.
    EXPECT_EQ(log, "db dd dP da dc df de ");
    // Six children and the parent, with one command each.
    EXPECT_EQ(renderer.lastFrameDrawCalls(), 7u);

    // Reordering makes a child the last of its new z.
    parent->reorderChild(c, 0);
    log.clear();
    scene->visit(renderer, AffineTransform::identity());
    EXPECT_EQ(log, "db dd dP da df dc de ");

    // An invisible node hides its subtree.
    parent->setVisible(false);
    log.clear();
    scene->visit(renderer, AffineTransform::identity());
    EXPECT_EQ(log, "");
}

TEST_F(Scene_, LookupByTagAndNameAndRemoval) {
    Node* parent = Node::create();
    Node* a = Node::create();
    a->setName("arm");
    // The third argument is the tag, the second the z order.
    parent->addChild(a, 0, 5);
    EXPECT_EQ(parent->getChildByTag(5), a);
    EXPECT_EQ(parent->getChildByName("arm"), a);
    EXPECT_EQ(parent->getChildByTag(6), nullptr);
    parent->removeChildByTag(5);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // The pool has not been drained yet, so the removed node is still alive and can be asked for
    // its parent.
    EXPECT_EQ(a->getParent(), nullptr);
}

// Name, user data, user object and additive colour live apart from the node
// until one is set: unset they read as their defaults, set they keep exactly
// what was given, and the user object is held as long as the node keeps it.
TEST_F(Scene_, RarelySetFieldsReadAsDefaultsAndKeepWhatIsSet) {
    Probe* held = Probe::create("u", &log);
    {
        Node* node = Node::create();
        node->retain();
        EXPECT_EQ(node->getName(), "");
        EXPECT_EQ(node->getUserData(), nullptr);
        EXPECT_EQ(node->getUserObject(), nullptr);
        const Color4F none = node->getAdditiveColor();
        EXPECT_TRUE(none.r == 0 && none.g == 0 && none.b == 0 && none.a == 0);
        node->setName("");  // defaults written back change nothing
        node->setUserData(nullptr);
        node->setUserObject(nullptr);
        EXPECT_EQ(node->getName(), "");

        const Color4F negativeZero(-0.0f, 3, -255, 0);
        node->setAdditiveColor(negativeZero);
        EXPECT_TRUE(std::signbit(node->getAdditiveColor().r));
        EXPECT_EQ(node->getAdditiveColor().b, -255);
        int cookie = 0;
        node->setUserData(&cookie);
        node->setName("arm");
        node->setUserObject(held);
        EXPECT_EQ(node->getUserData(), &cookie);
        EXPECT_EQ(node->getName(), "arm");
        EXPECT_EQ(node->getUserObject(), held);
        EXPECT_EQ(node->getAdditiveColor().g, 3);
        // On a node that had nothing set, a negative zero is kept as given too.
        Node* other = Node::create();
        other->setAdditiveColor(Color4F(-0.0f, 0, 0, 0));
        EXPECT_TRUE(std::signbit(other->getAdditiveColor().r));

        director->step(0);  // the drain: the node's reference alone holds the probe
        EXPECT_EQ(log.find("~u"), std::string::npos);
        node->release();  // the node goes, and its user object with it
    }
    EXPECT_NE(log.find("~u"), std::string::npos);
}

TEST_F(Scene_, AnAncestorIsRefusedAsAChild) {
    Node* c = Node::create();
    Node* d = Node::create();
    Node* e = Node::create();
    c->addChild(d);
    d->addChild(e);
    varn_test::LogCapture capture;
    // Tries the grandparent and then the direct parent, so the check has to walk the whole line of
    // ancestors and not just one step.
    for (Node* ancestor : {c, d}) {
        e->addChild(ancestor);
        EXPECT_EQ(e->getChildrenCount(), 0u);
    }
    d->addChild(c);
    // The refusal must leave the existing child list as it was.
    EXPECT_EQ(d->getChildrenCount(), 1u) << "only e";
    EXPECT_EQ(c->getParent(), nullptr);
    EXPECT_TRUE(capture.contains("addChild refused: the child is an ancestor of this node"));
    // Had a loop been formed, this walk from e to the top would not return. All nodes stand at the
    // origin, so the point comes back unchanged.
    EXPECT_EQ(e->convertToWorldSpace(Vec2(0, 0)), Vec2(0, 0)) << "the walk up the parents ends";
}

TEST_F(Scene_, TransformsBetweenNodeParentAndWorld) {
    Node* parent = Node::create();
    parent->setPosition(100, 50);
    parent->setRotation(90);  // clockwise
    Node* child = Node::create();
    child->setPosition(10, 0);
    parent->addChild(child);
    scene->addChild(parent);
    // Turned 90 degrees clockwise, the offset (10, 0) becomes (0, -10); added to the parent's
    // (100, 50) this gives (100, 40).
    EXPECT_TRUE(child->convertToWorldSpace(Vec2()).fuzzyEquals(Vec2(100, 40), 1e-4f));
    // The point lies at (10, 5) in the parent, which turns into (5, -10) and lands on (105, 40).
    // The next line goes the same way back.
    EXPECT_TRUE(child->convertToWorldSpace(Vec2(0, 5)).fuzzyEquals(Vec2(105, 40), 1e-4f));
    EXPECT_TRUE(child->convertToNodeSpace(Vec2(105, 40)).fuzzyEquals(Vec2(0, 5), 1e-4f));
    // With the direct parent as the ancestor there is a single step, so both transforms must
    // agree.
    EXPECT_TRUE(child->nodeToAncestorTransform(parent).fuzzyEquals(child->nodeToParentTransform(), 1e-6f));

    // Anchor, content size and scale: the anchor point sits on the position.
    Node* box = Node::create();
    box->setContentSize(Size(100, 50));
    box->setAnchorPoint(Vec2(0.5f, 0.5f));
    box->setPosition(200, 100);
    box->setScale(2, 3);
    // (50, 25) is the anchor point of a 100 x 50 box and therefore falls on the position, whatever
    // the scale.
    EXPECT_TRUE(box->convertToWorldSpace(Vec2(50, 25)).fuzzyEquals(Vec2(200, 100), 1e-4f));
    // The corner lies half the scaled size away: 200 - 50 x 2 = 100 and 100 - 25 x 3 = 25.
    EXPECT_TRUE(box->convertToWorldSpace(Vec2()).fuzzyEquals(Vec2(100, 25), 1e-4f));
    // The AR variant measures from the anchor point, so its origin is the position itself.
    EXPECT_TRUE(box->convertToWorldSpaceAR(Vec2()).fuzzyEquals(Vec2(200, 100), 1e-4f));
    EXPECT_TRUE(box->getBoundingBox().fuzzyEquals(Rect(100, 25, 200, 150), 1e-4f));
    box->setScale(1);
    // With the anchor ignored, the lower left corner sits on the position. The scale is back at 1,
    // though it would not move that corner.
    box->ignoreAnchorPointForPosition(true);
    EXPECT_TRUE(box->convertToWorldSpace(Vec2()).fuzzyEquals(Vec2(200, 100), 1e-4f));

    // Separate axis rotations: rotationY turns the x axis, rotationX the y axis.
    Node* skew = Node::create();
    skew->setRotationY(90);
    EXPECT_TRUE(skew->convertToWorldSpace(Vec2(1, 0)).fuzzyEquals(Vec2(0, -1), 1e-5f));
    EXPECT_TRUE(skew->convertToWorldSpace(Vec2(0, 1)).fuzzyEquals(Vec2(0, 1), 1e-5f));
    skew->setRotationX(90);
    EXPECT_TRUE(skew->convertToWorldSpace(Vec2(0, 1)).fuzzyEquals(Vec2(1, 0), 1e-5f));
    // Both axes turned by the same angle make a plain rotation. The lambda builds a node with just
    // that to compare against.
    EXPECT_TRUE(skew->nodeToWorldTransform().fuzzyEquals(
        [] { Node* n = Node::create(); n->setRotation(90); return n->nodeToWorldTransform(); }(), 1e-6f));
}

TEST_F(Scene_, EnterAndExitHooksFollowTheRunningTreeAndPauseTheNode) {
    Probe* a = Probe::create("a", &log);
    a->addChild(Probe::create("b", &log));
    EXPECT_FALSE(a->isRunning());
    scene->addChild(a);
    EXPECT_EQ(log, "+b +a ");  // Probe logs after the base hook entered its children
    EXPECT_TRUE(a->isRunning());
    log.clear();
    a->removeFromParent();
    // Leaving runs from the top down, the reverse of entering. The pool still holds both probes,
    // so no "~" appears.
    EXPECT_EQ(log, "-a -b ");
    EXPECT_FALSE(a->isRunning());
}

TEST_F(Scene_, NodesLiveWhileTheTreeOrTheirActionsHoldThem) {
    Probe* kept = Probe::create("k", &log);
    Probe* child = Probe::create("c", &log);
    kept->addChild(child);
    scene->addChild(kept);
    Probe* busy = Probe::create("b", &log);
    // This probe is in no tree; after the drain its running action is all that keeps it alive.
    busy->runAction(DelayTime::create(1));
    director->step(0);  // the drain: the tree and the manager own them now
    EXPECT_EQ(log.find('~'), std::string::npos);

    log.clear();
    kept->removeFromParent();  // the tree held the last reference
    // Destruction follows at once on removal, without waiting for another step, because the pool
    // no longer holds either node.
    EXPECT_EQ(log, "-k -c ~k ~c ");

    // The running action keeps its node; finishing it lets the node go.
    log.clear();
    // The action does not advance while its node is outside the running tree, so it does not
    // finish and the node is not let go.
    director->step(0.5f);
    EXPECT_EQ(log, "");
    scene->addChild(busy);  // actions only advance while running
    director->step(1.0f);
    EXPECT_EQ(busy->numberOfRunningActions(), 0u);
    busy->removeFromParent();
    // The "db" is the frame drawn by the step. The finished action has given up its hold, so the
    // removal destroys the probe.
    EXPECT_EQ(log, "+b db -b ~b ");
}

TEST_F(Scene_, ReplacementClockRunsTheNodeOnlyWhenTicked) {
    // A scheduler of its own with its own action manager at the system priority.
    Scheduler* clock = Scheduler::create();
    // Neither object is autoreleased: the test owns both and gives them back at the end.
    ActionManager* actions = ActionManager::create();
    // The clock drives the action manager, so actions advance only when the clock is ticked. The
    // closure holds a plain pointer and must be unscheduled before the manager is released.
    clock->scheduleUpdate(actions, Scheduler::kPrioritySystem, false, [actions](float dt) { actions->update(dt); });

    Node* n = Node::create();
    // Both replacements are set before anything is scheduled or run, so the timer and the action
    // are registered with them from the start.
    n->setScheduler(clock);
    n->setActionManager(actions);
    scene->addChild(n);
    int updates = 0;
    n->schedule([&](float) { ++updates; }, "count");
    n->runAction(MoveTo::create(1, Vec2(10, 0)));
    // A full second of the director's time would finish the move if the node still listened to the
    // shared clock.
    director->step(0.5f);
    director->step(0.5f);
    EXPECT_EQ(n->getPosition(), Vec2(0, 0));
    EXPECT_EQ(updates, 0);
    // Two ticks of half a second complete the one-second move and call the timer once each.
    clock->tick(0.5f);
    clock->tick(0.5f);
    EXPECT_EQ(n->getPosition(), Vec2(10, 0));
    EXPECT_EQ(updates, 2);

    n->removeFromParent();
    // Drains the pool, so the node is gone before the clock and the manager it uses are taken
    // apart.
    director->step(0);
    clock->unscheduleAllForTarget(actions);
    actions->release();
    clock->release();
}

TEST_F(Scene_, MemberSelectorsAndPerFrameUpdate) {
    // Keeps separate counts for the scheduled member function and for the per-frame hook, so the
    // two can be told apart.
    struct Ticker : Node {
        int ticks = 0, updates = 0;
        void tick(float) { ++ticks; }
        void update(float) override { ++updates; }
    };
    auto* ticker = new Ticker();
    ticker->autorelease();
    scene->addChild(ticker);
    // The interval 0 means each step, and the 1 is a number of repeats on top of the first call.
    ticker->schedule(&Ticker::tick, 0, 1);  // twice
    ticker->scheduleUpdate();
    EXPECT_TRUE(ticker->isScheduled(&Ticker::tick));
    for (int i = 0; i < 3; ++i) director->step(0.1f);
    EXPECT_EQ(ticker->ticks, 2);
    EXPECT_EQ(ticker->updates, 3);
    // After its last repeat the timer removes itself, which is why the third step did not count.
    EXPECT_FALSE(ticker->isScheduled(&Ticker::tick));
    ticker->unscheduleUpdate();
    // One more step shows that the hook is off; the count stays at 3.
    director->step(0.1f);
    EXPECT_EQ(ticker->updates, 3);
}

TEST_F(Scene_, OpacityAndColourCascadeOnlyWhenEnabled) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setOpacity(128);
    parent->setOpacity(128);
    // Both nodes are set to 128, but without the cascade the child shows its own value alone.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(true);
    // Turning the cascade on takes effect at once: 128 x 128 / 255 is about 64.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    parent->setColor(Color3B(255, 0, 51));
    parent->setCascadeColorEnabled(true);
    // The child is white by default, so multiplied by the parent's colour it shows exactly that
    // colour.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 51));
    parent->removeChild(child);
    // Leaving the parent restores the child's own values, so nothing inherited lingers on a
    // detached node.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B::white());
}

}  // namespace
