// The animation node: creation from folders, variant filtering, flip and
// scale, pause and resume, speed changes, Reload, and the atlas users.
#include <gtest/gtest.h>

#include <algorithm>

#include "ani/CAniNodeCacheManager.h"
#include "engine/actions/Speed.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "play_Fixture.h"

using play_test::PlayFixture;

namespace {

// Parts: "body" (sprite), variant sprites, and the sub-action "wave" on "arm"
// started from frame 0 of "walk".
const char* kActor = R"({"ver": "1.0", "fps": 10, "type": "ani",
  "arm": {"name": "hero", "nodes": [
    {"name": "body", "img": "body.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "arm", "img": "arm.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "eqp_", "img": "eqp.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "eqp_1", "img": "eqp.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "eqp_2", "img": "eqp.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "EQP_3", "img": "eqp.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "wpn_1", "img": "eqp.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "ghost", "img": "missing.png", "v": 1, "type": 1, "cX": 1, "cY": 1}
  ]},
  "ani": {"actions": {
    "walk": {"name": "walk", "fr": 21, "data": {
      "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100, "sub": "wave", "ff": 0, "fn": 20, "lp": 0},
               {"fi": 20, "v": 1, "x": 200, "y": 0}]}}}},
  "ani_sub": {"wave": {"name": "wave", "fr": 20, "data": {
      "arm": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100},
              {"fi": 19, "v": 1, "x": 190, "y": 0}]}}}})";

// The atlas gets these three images. The part "ghost" asks for missing.png, which is not among
// them, so it has no sprite frame.
const std::vector<std::string> kFrames = {"body.png", "arm.png", "eqp.png"};

// Calling nodes() makes the dictionary, so a test that uses keys() has moved part lookup off the
// compact table from then on.
std::vector<std::string> keys(an::CCAniNode* node) { return node->nodes()->allKeys(); }
bool has(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

}  // namespace

class Node : public PlayFixture {
protected:
    // Writes the actor and its atlas on each call. A test that compares paths later keeps the
    // result in a variable.
    std::string folder() { return writeActor("hero", kActor, kFrames); }
};

TEST_F(Node, EmptyAnimationFolderReadsTheResourceFolder) {
    const std::string dir = folder();
    // The empty second folder falls back to the first, so xaniFolder() answers dir. The two −1
    // indices leave variant filtering off.
    an::CCAniNode* node = an::CCAniNode::create(dir, "", 0, true, false, -1, -1);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->name(), "hero");
    EXPECT_EQ(node->fps(), 10);
    // Seconds per frame is the inverse of fps: 1 / 10 = 0.1.
    EXPECT_FLOAT_EQ(node->spf(), 0.1f);
    EXPECT_EQ(node->xaniFolder(), dir);
    EXPECT_TRUE(node->isActionExisted("walk"));
    EXPECT_FALSE(node->isActionExisted("run"));
    // A failed load gives null, not a half-built node, both for an empty folder name and for a
    // folder that was not written.
    EXPECT_EQ(an::CCAniNode::create("", "", 0, true, false, -1, -1), nullptr);
    EXPECT_EQ(an::CCAniNode::create(scratch.file("nothing"), "", 0, true, false, -1, -1), nullptr);
}

TEST_F(Node, VariantsFilterByPrefixWhateverItsCase) {
    // Index 2 keeps eqp_2 and drops the other numbered eqp parts. EQP_3 goes too because its
    // prefix is matched without regard to case; a case-sensitive match would take it for an
    // ordinary part and build it.
    an::CCAniNode* node = addNode(folder(), 2, -1);
    ASSERT_NE(node, nullptr);
    const std::vector<std::string> names = keys(node);
    EXPECT_TRUE(has(names, "eqp_2"));
    EXPECT_TRUE(has(names, "eqp_"));  // only the prefix: always built
    EXPECT_FALSE(has(names, "eqp_1"));
    EXPECT_FALSE(has(names, "EQP_3"));
    EXPECT_TRUE(has(names, "wpn_1"));  // weapon index −1 shows all
    EXPECT_FALSE(has(names, "ghost"));  // no such sprite frame: left out
    // Of the eight nodes, eqp_1, EQP_3 and ghost are left out, which leaves body, arm, eqp_, eqp_2
    // and wpn_1.
    EXPECT_EQ(node->spriteNum(), 5);
    EXPECT_EQ(node->sprites()->count(), 5u);
}

// Playing finds parts in a compact table until the dictionary is asked for;
// from then on the dictionary is the table, and what a script changes in it
// is what playing finds.
TEST_F(Node, PartsAreFoundByNameBeforeAndAfterTheDictionaryIsMade) {
    an::CCAniNode* node = addNode(folder(), 2, -1);
    ASSERT_NE(node, nullptr);
    engine::Node* body = node->part("body");
    engine::Node* arm = node->part("arm");
    ASSERT_TRUE(body && arm);
    EXPECT_EQ(node->part("eqp_1"), nullptr);  // filtered out
    EXPECT_EQ(node->part("bod"), nullptr);
    // Five characters, the last a NUL. The lookup must compare the whole length, since a C-string
    // comparison would stop at the NUL and find body.
    EXPECT_EQ(node->part(std::string("body\0", 5)), nullptr);
    ASSERT_TRUE(node->play("walk", 0, 0));
    // Ten steps of 0.1 s are half of the 20 frames to x = 200, so body is under way, near 100.
    advance(10, 10);
    const float walked = body->getPositionX();
    EXPECT_GT(walked, 0);

    engine::Dictionary* parts = node->nodes();
    ASSERT_NE(parts, nullptr);
    // A second call hands back the same dictionary; a fresh one each time would lose what a script
    // changed.
    EXPECT_EQ(parts, node->nodes());
    EXPECT_EQ(parts->allKeys(), (std::vector<std::string>{"arm", "body", "eqp_", "eqp_2", "wpn_1"}));
    EXPECT_EQ(parts->objectForKey("body"), body);
    parts->setObject(arm, "limb");
    EXPECT_EQ(node->part("limb"), arm);
    // Removing the key takes away the name, not the sprite. The batch still holds it as a child,
    // so the body pointer stays good for the last check.
    parts->removeObjectForKey("body");
    EXPECT_EQ(node->part("body"), nullptr);
    ASSERT_TRUE(node->play("walk", 0, 0));  // the body's track has no part now
    advance(10, 10);
    // The new play must also have stopped the first run's movement, or body would have gone on
    // from about 100 towards 200.
    EXPECT_FLOAT_EQ(body->getPositionX(), walked);
}

TEST_F(Node, FlipThenScaleKeepsTheMirror) {
    an::CCAniNode* node = addNode(folder());
    ASSERT_NE(node, nullptr);
    // The mirror shows as a negative x scale. flipX sets a state and does not toggle it, so the
    // same call twice leaves −1.
    node->flipX(true);
    EXPECT_FLOAT_EQ(node->getScaleX(), -1);
    node->flipX(true);
    EXPECT_FLOAT_EQ(node->getScaleX(), -1);
    // Size and mirror do not overwrite each other: with the mirror on, 2 becomes −2 in x and stays
    // 2 in y, and taking the mirror off gives back 2.
    node->setScale(2);
    EXPECT_FLOAT_EQ(node->getScaleX(), -2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2);
    node->flipX(false);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
}

TEST_F(Node, TwoPausesAndOneResumeResumeEverything) {
    an::CCAniNode* node = addNode(folder());
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->play("walk", counter("done"), 0));
    advance(5, 10);  // 0.5 s: body at 50, arm at 50 in its sub-action
    engine::Node* body = part(node, "body");
    engine::Node* arm = part(node, "arm");
    const float bodyX = body->getPositionX(), armX = arm->getPositionX();
    EXPECT_GT(armX, 30);
    // Pauses are not counted: the second changes nothing, and the single resume below undoes both.
    node->pause();
    node->pause();
    EXPECT_TRUE(node->isPaused());
    // Three seconds is longer than the 1.6 s the action has left, so an end timer that missed the
    // pause would have fired by now.
    advance(30, 10);
    EXPECT_FLOAT_EQ(body->getPositionX(), bodyX);
    EXPECT_FLOAT_EQ(arm->getPositionX(), armX);
    EXPECT_EQ(global("done"), 0);  // the end call-back waits too
    node->resume();
    EXPECT_FALSE(node->isPaused());
    // Two steps show both tracks moving again. The next 20 carry the 2.1 s action past its end,
    // which must be reported once.
    advance(2, 10);
    EXPECT_GT(body->getPositionX(), bodyX);
    EXPECT_GT(arm->getPositionX(), armX);
    advance(20, 10);
    EXPECT_EQ(global("done"), 1);
}

TEST_F(Node, SpeedChangeReachesRunningSequencesAndSubActions) {
    an::CCAniNode* node = addNode(folder());
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->play("walk", 0, 0));
    advance(1, 10);
    // The actions are already running, so the new speed must be written into each recorded one;
    // changing the node's value alone would not reach them.
    node->setSpeed(2);
    EXPECT_FLOAT_EQ(node->speed(), 2);
    ASSERT_GT(node->speedActions()->count(), 0u);
    for (engine::Ref* a : node->speedActions()->objects())
        EXPECT_FLOAT_EQ(an::recordedRate(a), 2);
    // Sequences of a sub-action are recorded apart, under its name, and need the same update.
    ASSERT_GT(node->subAniSpeedActions("wave")->count(), 0u);
    for (engine::Ref* a : node->subAniSpeedActions("wave")->objects())
        EXPECT_FLOAT_EQ(an::recordedRate(a), 2);
    // The base speed multiplies the set speed and does not replace it: 1.5 × 2 = 3.
    node->setBaseSpeed(1.5f);
    EXPECT_FLOAT_EQ(node->speed(), 3);
    const float armX = part(node, "arm")->getPositionX();
    advance(1, 10);  // 0.1 s at three times the rate: three frames of the sub-action
    // The arm covers 190 units in 19 frames, 10 a frame, so three frames make 30.
    EXPECT_NEAR(part(node, "arm")->getPositionX() - armX, 30, 1);
}

TEST_F(Node, ReloadKeepsFoldersAndHandlersAndShowsTheNewVariant) {
    const std::string dir = folder();
    an::CCAniNode* node = addNode(dir, 1, -1);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->play("walk", counter("done"), 0));
    EXPECT_TRUE(has(keys(node), "eqp_1"));
    // The variant index goes from 1 to 2, so the parts are rebuilt from the folders the node has
    // kept.
    EXPECT_TRUE(node->Reload(0, 2, -1));
    EXPECT_EQ(node->resFolder(), dir);
    EXPECT_EQ(node->xaniFolder(), dir);
    EXPECT_FALSE(has(keys(node), "eqp_1"));
    EXPECT_TRUE(has(keys(node), "eqp_2"));
    // The cached action was built for the old parts, so it must not outlive them.
    EXPECT_FALSE(node->actionCache().hasCached("walk", false));
    // The rebuild leaves exactly one user. A second registration would keep the atlas loaded after
    // the node is gone; a lost one would drop it too early.
    EXPECT_EQ(an::CAniNodeCacheManager::userCount(node->plistPath()), 1);
    EXPECT_GT(node->stub()->doneHandler, 0);
    ASSERT_TRUE(node->play("walk", counter("done2"), 0));
    // 2.5 s outlasts the 2.1 s action, so its end must have come.
    advance(25, 10);
    EXPECT_EQ(global("done2"), 1);
    // A node made without a folder has nothing to reload or play, and both calls answer false.
    an::CCAniNode* empty = an::CCAniNode::create();
    EXPECT_FALSE(empty->Reload(0, 1, 1));
    EXPECT_FALSE(empty->play("walk", 0, 0));
}

TEST_F(Node, StopHaltsTheCurrentActionAndItsEnd) {
    an::CCAniNode* node = addNode(folder());
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->play("walk", counter("done"), 0));
    advance(3, 10);
    node->stop();
    const float x = part(node, "body")->getPositionX();
    // Three more seconds run past the point where walk would have ended, so a body still moving or
    // a late end call-back would show.
    advance(30, 10);
    EXPECT_FLOAT_EQ(part(node, "body")->getPositionX(), x);
    EXPECT_EQ(global("done"), 0);
    // The records are dropped with the actions, so a later speed change does not touch stopped
    // ones.
    EXPECT_EQ(node->speedActions()->count(), 0u);
}

TEST_F(Node, TwoNodesShareOnePlistUntilTheLastGoes) {
    const std::string dir = folder();
    // The nodes stay out of the scene and the pool is drained below, which leaves each RefPtr as
    // sole owner; reset() then destroys its node at once.
    engine::RefPtr<an::CCAniNode> first(an::CCAniNode::create(dir, dir, 0, true, false, -1, -1));
    engine::RefPtr<an::CCAniNode> second(an::CCAniNode::create(dir, dir, 0, true, false, -1, -1));
    ASSERT_TRUE(first && second);
    pool.drain();
    // A copy, because it is still needed when both nodes are gone.
    const std::string plist = first->plistPath();
    EXPECT_EQ(an::CAniNodeCacheManager::userCount(plist), 2);
    first.reset();
    // One user is left, so the frames must survive the first node. They go when the count reaches
    // zero.
    EXPECT_NE(engine::SpriteFrameCache::instance().getSpriteFrameByName("body.png"), nullptr);
    second.reset();
    EXPECT_EQ(an::CAniNodeCacheManager::userCount(plist), 0);
    EXPECT_EQ(engine::SpriteFrameCache::instance().getSpriteFrameByName("body.png"), nullptr);
    an::CAniNodeCacheManager::remove(plist);  // unknown now: ignored
    EXPECT_EQ(an::CAniNodeCacheManager::userCount(plist), 0);
}

TEST_F(Node, InvalidCacheRebuildsAndClearEmptiesIt) {
    // With the fourth argument false the action cache is off: play still succeeds but leaves
    // nothing behind to look up.
    an::CCAniNode* node = addNode(folder(), -1, -1, false, true);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->play("walk", 0, 0));
    EXPECT_FALSE(node->actionCache().hasCached("walk", false));
    EXPECT_EQ(node->actionCache().GetProgram("walk", "body"), nullptr);

    an::CCAniNode* cached = addNode(folder(), -1, -1, true, true);  // preprocessed
    ASSERT_NE(cached, nullptr);
    EXPECT_TRUE(cached->actionCache().hasCached("walk", false));
    // Preprocessing fills the cache without starting an action.
    EXPECT_EQ(cached->numberOfRunningActions(), 0u);
    // clear() empties the cache but leaves the node usable: the next play builds the program again
    // and stores it.
    cached->clear();
    EXPECT_FALSE(cached->actionCache().hasCached("walk", false));
    EXPECT_EQ(cached->actionCache().GetProgram("walk", "body"), nullptr);
    ASSERT_TRUE(cached->play("walk", 0, 0));
    EXPECT_NE(cached->actionCache().GetProgram("walk", "body"), nullptr);
}

TEST_F(Node, PartsDrawFromOneBatchBetweenTheTwoLayers) {
    an::CCAniNode* node = addNode(folder());
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->batchNode(), nullptr);
    // Parts hang under the batch, so tags 1 to 3 on the node give the two layers and the batch.
    // Code that walks the node's children to find a part must go one level deeper.
    EXPECT_EQ(node->getChildByTag(1), node->layer1());
    EXPECT_EQ(node->getChildByTag(2), node->batchNode());
    EXPECT_EQ(node->getChildByTag(3), node->layer3());
    EXPECT_EQ(node->batchNode()->getZOrder(), 2);
    EXPECT_EQ(part(node, "body")->getParent(), node->batchNode());
}

TEST_F(Node, LastUserOfAPlistTakesItsAnimationsAlong) {
    // Just the atlas matters here, so the actor's JSON is an empty object.
    const std::string plist = writeActor("fx", "{}", {"fx1.png"}, "eff.png") + "/actor.plist";
    ASSERT_TRUE(engine::SpriteFrameCache::instance().addSpriteFramesWithFile(plist));
    engine::AnimationCache::instance().addAnimation(engine::Animation::create(), "fx_burn");
    an::CAniNodeCacheManager::add(plist);
    an::CAniNodeCacheManager::add(plist);
    // Naming an animation ties it to the plist without counting another user: two removes, not
    // three, bring the count to zero.
    an::CAniNodeCacheManager::add(plist, "fx_burn");
    an::CAniNodeCacheManager::remove(plist);
    EXPECT_NE(engine::AnimationCache::instance().getAnimation("fx_burn"), nullptr);
    an::CAniNodeCacheManager::remove(plist);
    EXPECT_EQ(engine::AnimationCache::instance().getAnimation("fx_burn"), nullptr);
    EXPECT_EQ(engine::SpriteFrameCache::instance().getSpriteFrameByName("fx1.png"), nullptr);
}

// A replay from the action cache builds nothing: the sub-action window it
// starts must still pause, change speed and stop with the actor.
TEST_F(Node, ReplayedSubActionWindowsPauseSpeedUpAndStopWithTheActor) {
    an::CCAniNode* node = addNode(folder());
    ASSERT_NE(node, nullptr);
    engine::Node* arm = part(node, "arm");
    // The first round builds and caches walk, the second starts it from the cache; both must pass
    // the same checks.
    for (int replay = 0; replay < 2; ++replay) {
        SCOPED_TRACE(replay ? "replayed from the cache" : "built");
        ASSERT_TRUE(node->play("walk", 0, 0));
        EXPECT_TRUE(node->actionCache().hasCached("walk", false));
        advance(4, 10);
        const float armX = arm->getPositionX();
        EXPECT_GT(armX, 20);
        node->pause();
        advance(5, 10);
        EXPECT_FLOAT_EQ(arm->getPositionX(), armX);
        node->resume();
        node->setSpeed(2);
        advance(1, 10);  // two frames of the window in one
        EXPECT_NEAR(arm->getPositionX() - armX, 20, 1);
        // Back to the normal rate, so the second round starts under the same conditions as the
        // first.
        node->setSpeed(1);
        node->stop();
        const float stoppedX = arm->getPositionX();
        advance(5, 10);
        EXPECT_FLOAT_EQ(arm->getPositionX(), stoppedX);
        advance(30, 10);  // nothing left running
    }
}

namespace {

// An effect handler that takes its actor out of the scene, or rebuilds it,
// from inside the pass that steps the actor's parts.
an::CCAniNode* gActor = nullptr;
// 0 takes the actor out of the scene, 1 reloads it, and any other value plays "hit" again; the
// test runs 0 to 2.
int gMode = 0;
int gEffectCalls = 0;
// Called from Lua, to which it returns no values. With no actor set it does nothing, so a call
// after the removal is neither counted nor acted on.
int actOnActor(lua_State*) {
    an::CCAniNode* actor = gActor;
    if (!actor) return 0;
    ++gEffectCalls;
    if (gMode == 0) {
        // Cleared before the removal: the node is destroyed inside removeFromParent, and a later
        // call must not find the old pointer.
        gActor = nullptr;
        actor->removeFromParent();  // its last owner: the node goes now
    } else if (gMode == 1) {
        actor->Reload(0, -1, -1);
    } else {
        // Starts the action anew while its own tracks are still being stepped, this time without
        // handlers.
        actor->play("hit", 0, 0);
    }
    return 0;
}

// No end call-back (the action has no length): only the pass keeps the
// actor alive. The effect track comes first, so parts step after the call.
const char* kEffectActor = R"({"ver": "1.0", "fps": 10, "type": "ani",
  "arm": {"name": "fx", "nodes": [
    {"name": "eff_fx", "img": "body.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "body", "img": "body.png", "v": 1, "type": 1, "cX": 1, "cY": 1},
    {"name": "arm", "img": "arm.png", "v": 1, "type": 1, "cX": 1, "cY": 1}]},
  "ani": {"actions": {
    "hit": {"name": "hit", "fr": 0, "data": {
      "eff_fx": [{"fi": 0, "v": 1, "x": 0, "y": 0}, {"fi": 2, "v": 1, "x": 5, "y": 0, "ff": 1, "fn": 1, "lp": 0}],
      "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100}, {"fi": 9, "v": 1, "x": 90, "y": 0, "a": 20}],
      "arm": [{"fi": 0, "v": 1, "x": 0, "y": 0, "r": 0}, {"fi": 9, "v": 1, "x": 90, "y": 0, "r": 90}]}}}},
  "ani_sub": {}})";

}  // namespace

TEST_F(Node, AnEffectHandlerMayDropRebuildOrReplayItsActorMidPass) {
    const std::string folder = writeActor("fx", kEffectActor, kFrames);
    lua_pushcfunction(L, actOnActor);
    lua_setglobal(L, "actOnActor");
    // The chunk returns the handler function. It stays on the Lua stack through the loop and is
    // popped at the end.
    ASSERT_EQ(luaL_loadstring(L, "return function() actOnActor() end"), 0);
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode == 0 ? "dropped" : mode == 1 ? "rebuilt" : "replayed");
        an::CCAniNode* actor = addNode(folder);
        ASSERT_NE(actor, nullptr);
        // lua_pcall consumes the function it calls, so a copy is pushed and the chunk is still
        // there for the next mode.
        lua_pushvalue(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        const int handler = engine::script::registerHandler(L, -1);
        lua_pop(L, 1);
        pool.drain();  // the scene is the actor's only owner
        gActor = actor;
        gMode = mode;
        gEffectCalls = 0;
        ASSERT_TRUE(actor->play("hit", 0, handler));
        pool.drain();  // the tracks are held by the actor alone
        // 1.2 s passes the last key frames, at frame 9, so the tracks behind the effect would be
        // stepped well after the handler has acted.
        advance(12, 10);
        // A lower bound, since the effect track has two key frames and how many are heard depends
        // on what the handler does to the actor.
        EXPECT_GE(gEffectCalls, 1);
        // After the drop, actor points to a destroyed node, so this branch looks at gActor and the
        // scene alone.
        if (mode == 0) {
            EXPECT_EQ(gActor, nullptr);
            EXPECT_TRUE(scene->getChildren().empty());
        } else {
            EXPECT_EQ(actor->getParent(), scene);
            // Empties the scene, so the next mode starts with its own actor alone.
            actor->removeFromParent();
        }
        gActor = nullptr;
    }
    lua_pop(L, 1);
}
