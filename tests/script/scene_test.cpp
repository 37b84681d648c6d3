// Scripts build a scene through the core bindings and the director runs it
// (null renderer, fixed steps): actions, callbacks, script entries and
// updates, object lifetimes.
#include <gtest/gtest.h>

#include "ScriptFixture.h"
#include "engine/director/Director.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/ScriptHandlers.h"
#include "support/TestSupport.h"

using namespace engine;
using varn_test::ScriptFixture;

namespace {

// The inherited fixture supplies the Lua state the scripts run in; this one adds control of the
// director they share through getInstance().
class SceneFromScript : public ScriptFixture {
protected:
    // The director goes first, and with it the running scene whose nodes and actions carry script
    // callbacks; only then does the base fixture clean up.
    void TearDown() override {
        Director::destroyInstance();
        ScriptFixture::TearDown();
    }
    // Time moves only through these calls, so a test knows the elapsed time exactly: five steps of
    // 0.25 are 1.25 seconds.
    void steps(int n, float dt) {
        for (int i = 0; i < n; ++i) Director::getInstance()->step(dt);
    }
};

}  // namespace

TEST_F(SceneFromScript, BuildsATreeAndRunsActionsOverDirectorSteps) {
    run(R"(
        local director = Director:getInstance()
        scene = Scene:create()
        layer = Layer:create()
        scene:addChild(layer)
        node = Node:create()
        node:setTag(7)
        layer:addChild(node, 2)
        ended, endedTag, ticks, updates = 0, nil, 0, 0
        node:runAction(Sequence:create(MoveTo:create(1, Point(100, 50)),
                                       CallFunc:create(function(n) ended = ended + 1 endedTag = n:getTag() end)))
        spinner = Node:create()
        layer:addChild(spinner)
        spinner:runAction(RepeatForever:create(RotateBy:create(1, 90)))
        spinner:scheduleUpdateWithPriorityLua(function(dt) updates = updates + 1 end, 0)
        entry = director:getScheduler():scheduleScriptFunc(function(dt) ticks = ticks + 1 lastDt = dt end, 0, false)
        director:runWithScene(scene)
        orphan = Node:create()
        sprite = Sprite:create()
        sprite:setFlipX(true)
        layer:addChild(sprite, -1)
        assert(tolua.type(sprite) == 'Sprite' and sprite:isFlipX())
        assert(rawequal(layer:getChildByTag(7), node))
        assert(rawequal(node:getParent(), layer) and #layer:getChildren() == 3)
        layer:sortAllChildren()
        assert(rawequal(layer:getChildren()[1], sprite), 'children in draw order')
        assert(rawequal(director:getRunningScene(), scene))
    )");
    // Half of the one-second move is done: from the origin towards (100, 50) that is (50, 25). A
    // quarter is exact in binary, so the script can compare with ==.
    steps(2, 0.25f);
    run("local p = node:getPosition() assert(p.x == 50 and p.y == 25, p.x .. ',' .. p.y)\n"
        "assert(tolua.isnull(orphan), 'an unowned node is gone after the frame')\n"
        "assert(not tolua.isnull(node))");
    // The Lua variable outlives the native node, so a method call through it has to end in a
    // script error and not touch freed memory.
    EXPECT_EQ(runError("orphan:getTag()"), "invalid 'self' in function 'getTag'");
    // This makes five steps, 1.25 seconds. The move ends with the fourth, and the fifth must not
    // call the CallFunc again. The spinner is a quarter into its second turn: 90 + 22.5 = 112.5.
    steps(3, 0.25f);
    run("local p = node:getPosition() assert(p.x == 100 and p.y == 50)\n"
        "assert(ended == 1 and endedTag == 7, tostring(ended))\n"
        "assert(ticks == 5 and math.abs(lastDt - 0.25) < 1e-6, ticks)\n"
        "assert(updates == 5, updates)\n"
        "assert(math.abs(spinner:getRotation() - 112.5) < 1e-3, spinner:getRotation())");

    // Unscheduling the entry and removing the nodes releases their handlers.
    int before = script::handlerCount(L);
    // The count is read before another step, so the scheduler has to drop this handler at once and
    // not at the next frame.
    run("Director:getInstance():getScheduler():unscheduleScriptEntry(entry)");
    EXPECT_EQ(script::handlerCount(L), before - 1);
    steps(1, 0.25f);
    run("assert(ticks == 5)");
    // The script's globals still name both nodes but do not keep them alive. The step lets pending
    // releases happen before the count is read, and zero covers the update handler and the
    // CallFunc as well.
    run("spinner:removeFromParent() node:removeFromParent()");
    steps(1, 0.25f);
    EXPECT_EQ(script::handlerCount(L), 0);
    run("assert(tolua.isnull(spinner) and tolua.isnull(node))");
}

TEST_F(SceneFromScript, ConversionsReturnCopiesThatOutliveTheNode) {
    // The positions add up along the tree: the child's (1, 1) is (6, 6) in the parent and (16, 26)
    // in the world, and the box starts at 10 + 5 = 15. Visibility is asked before the parent
    // leaves the scene, while the child itself is visible and only its parent is not.
    run(R"(
        scene = Scene:create()
        parent = Node:create()
        parent:setPosition(10, 20)
        scene:addChild(parent)
        child = Node:create()
        child:setPosition(5, 5)
        child:setContentSize(Size(4, 4))
        parent:addChild(child)
        Director:getInstance():runWithScene(scene)
        world = child:convertToWorldSpace(Point(1, 1))
        inParent = child:convertToParentSpace(Point(1, 1))
        box = child:convertRectToAncestorSpace(Rect(0, 0, 4, 4), scene)
        child:setVisible(true) parent:setVisible(false)
        hidden = not child:isVisibleInTree()
        parent:removeFromParent()
    )");
    // Removing the parent took away the last owner of the child too; after this frame only the
    // converted values are left to check.
    steps(1, 0.1f);
    run("assert(tolua.isnull(child))\n"
        "assert(world.x == 16 and world.y == 26, world.x .. ',' .. world.y)\n"
        "assert(inParent.x == 6 and inParent.y == 6)\n"
        "assert(box.origin.x == 15 and box.size.width == 4)\n"
        "assert(hidden)");
}

// A script gives back only what it took: the scene graph's reference to a
// child is not its to release, and its own retains balance exactly.
TEST_F(SceneFromScript, ScriptsReleaseOnlyWhatTheyRetained) {
    // Here s belongs to the scene alone, while kept has no parent and lives by its two retains
    // once the reference from create() is gone.
    run("scene = Scene:create() Director:getInstance():runWithScene(scene)\n"
        "s = Node:create() scene:addChild(s)\n"
        "kept = Node:create() kept:retain() kept:retain()");
    steps(1, 0.1f);
    {
        varn_test::LogCapture capture;
        // Both calls must be refused with a log line and leave the count as it was.
        run("s:release() s:autorelease()");
        EXPECT_TRUE(capture.contains("release refused: the script holds no reference of its own"));
        EXPECT_TRUE(capture.contains("autorelease refused"));
    }
    // A wrongly accepted autorelease would take effect only at the end of a frame, so frames have
    // to pass before s is checked.
    steps(2, 0.1f);
    run("assert(not tolua.isnull(s) and s:getReferenceCount() == 1, 'the scene still holds s')\n"
        "assert(rawequal(s:getParent(), scene))\n"
        "kept:release() assert(kept:getReferenceCount() == 1)\n"
        "kept:autorelease()");
    // The count of kept goes from 2 to 1 with the release; the autorelease takes the last one only
    // when this frame ends.
    steps(1, 0.1f);
    run("assert(tolua.isnull(kept), 'two retains, one release and one autorelease free it')\n"
        "scene:removeChild(s, true) assert(tolua.isnull(s))");
}
