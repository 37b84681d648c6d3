// The frame-to-action builder under a fixed frame step: what the parts show
// at chosen times for the key-frame patterns the builder treats specially.
#include <gtest/gtest.h>

#include "ani/AniActionBuilder.h"
#include "engine/actions/Actions.h"
#include "play_Fixture.h"

using play_test::PlayFixture;

namespace {

// One sprite part "body" (and a container "box" holding the sprite "inner")
// with the tracks given, at `fps`.
std::string actorJson(int fps, const std::string& actions, const std::string& subActions = "") {
    // The tracks are spliced in as raw JSON, so callers pass complete "name": {...} members.
    // "body" starts hidden and "box" has no image of its own. Keep the spelling "chilren": it is
    // the key under which the nested "inner" is found.
    return R"({"ver": "1.0", "fps": )" + std::to_string(fps) + R"(, "type": "ani",
  "arm": {"name": "t", "nodes": [
    {"name": "body", "img": "body.png", "v": 0, "type": 1, "x": 0, "y": 0, "cX": 1, "cY": 1},
    {"name": "box", "img": "", "v": 1, "type": 1, "x": 0, "y": 0, "cX": 1, "cY": 1,
     "chilren": [{"name": "inner", "img": "inner.png", "v": 1, "type": 1, "cX": 1, "cY": 1}]},
    {"name": "arm", "img": "arm.png", "v": 1, "type": 1, "x": 0, "y": 0, "cX": 1, "cY": 1}
  ]},
  "ani": {"actions": {)" + actions + R"(}},
  "ani_sub": {)" + subActions + R"(}})";
}

// These names have to match the "img" values in actorJson, because the atlas written for the actor
// has one frame for each entry here.
const std::vector<std::string> kFrames = {"body.png", "inner.png", "arm.png"};

}  // namespace

class Builder : public PlayFixture {
protected:
    an::CCAniNode* actor(int fps, const std::string& actions, const std::string& subActions = "") {
        // The folder name is fixed, so a second call within one test overwrites the files of the
        // first. Tests that need different data side by side write their own folders.
        an::CCAniNode* node = addNode(writeActor("a", actorJson(fps, actions, subActions), kFrames));
        EXPECT_NE(node, nullptr);
        return node;
    }
};

TEST_F(Builder, SingleKeyFrameAtZeroSetsStateAndRunsNothing) {
    an::CCAniNode* node = actor(20, R"("idle": {"name": "idle", "fr": 1, "data": {
        "body": [{"fi": 0, "v": 1, "x": 7, "y": -3, "cX": 2, "cY": 3, "r": 30, "a": 100}]}})");
    ASSERT_TRUE(node->play("idle", 0, 0));
    // No frame has been stepped since play, so the values below were set directly by play and not
    // by an action.
    engine::Node* body = part(node, "body");
    EXPECT_TRUE(body->isVisible());
    EXPECT_FLOAT_EQ(body->getPositionX(), 7);
    EXPECT_FLOAT_EQ(body->getPositionY(), 3);  // the reader turns y upwards
    EXPECT_FLOAT_EQ(body->getScaleY(), 3);
    EXPECT_FLOAT_EQ(body->getRotation(), 30);
    EXPECT_EQ(body->numberOfRunningActions(), 0u);
    // With one key frame there is nothing to tween towards, so no action is stored for this
    // channel either.
    EXPECT_EQ(node->actionCache().GetAction("idle", "body", 0), nullptr);
}

TEST_F(Builder, FirstKeyFrameAtTenDelaysEveryChannelAndShowsLate) {
    // fps 20: frame 10 is 0.5 s in. The part starts hidden (node "v": 0).
    an::CCAniNode* node = actor(20, R"("go": {"name": "go", "fr": 21, "data": {
        "body": [{"fi": 10, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100},
                 {"fi": 20, "v": 1, "x": 100, "y": 0, "cX": 3, "cY": 3}]}})");
    node->setPackedPlayback(false);  // the engine's sequences are looked at below
    ASSERT_TRUE(node->play("go", 0, 0));
    engine::Node* body = part(node, "body");
    EXPECT_FALSE(body->isVisible());
    advance(9, 20);  // 0.45 s
    EXPECT_FALSE(body->isVisible());
    EXPECT_FLOAT_EQ(body->getPositionX(), 0);
    EXPECT_FLOAT_EQ(body->getScaleX(), 1);
    advance(2, 20);  // 0.55 s
    EXPECT_TRUE(body->isVisible());
    advance(4, 20);  // 0.75 s: half-way to frame 20 on both channels
    // Frames 10 to 20 last 0.5 s, and 0.25 s of that has passed: x is 0 + 100 / 2 = 50 and the
    // scale is 1 + (3 - 1) / 2 = 2. The tolerance leaves room for rounding in the summed frame
    // times.
    EXPECT_NEAR(body->getPositionX(), 50, 0.5);
    EXPECT_NEAR(body->getScaleX(), 2, 0.02);
    // Every channel list starts with the 0.5 s delay.
    for (int channel : {0, 1}) {
        auto* seq = dynamic_cast<engine::Sequence*>(node->actionCache().GetAction("go", "body", channel));
        ASSERT_NE(seq, nullptr) << channel;
        auto* delay = dynamic_cast<engine::DelayTime*>(seq->actionAt(0));
        ASSERT_NE(delay, nullptr) << channel;
        // The delay is the first key frame divided by the rate: 10 / 20 = 0.5 s. Without it the
        // tween would start as soon as the action is played.
        EXPECT_NEAR(delay->getDuration(), 0.5f, 1e-6);
    }
}

TEST_F(Builder, EqualPositionsGiveADelayNotAMove) {
    an::CCAniNode* node = actor(20, R"("hold": {"name": "hold", "fr": 21, "data": {
        "body": [{"fi": 0, "v": 1, "x": 10, "y": 0, "cX": 1, "cY": 1, "a": 100},
                 {"fi": 10, "v": 1, "x": 10, "y": 0},
                 {"fi": 20, "v": 1, "x": 30, "y": 0}]}})");
    node->setPackedPlayback(false);  // the engine's sequences are looked at below
    ASSERT_TRUE(node->play("hold", 0, 0));
    auto* seq = dynamic_cast<engine::Sequence*>(node->actionCache().GetAction("hold", "body", 0));
    ASSERT_NE(seq, nullptr);
    // Two entries for three key frames: a delay for the still stretch from frame 0 to 10, then a
    // move to frame 20. No delay comes in front because the first key is at frame 0.
    ASSERT_EQ(seq->actionCount(), 2u);
    EXPECT_NE(dynamic_cast<engine::DelayTime*>(seq->actionAt(0)), nullptr);
    EXPECT_NEAR(seq->actionAt(0)->getDuration(), 0.5f, 1e-6);
    EXPECT_NE(dynamic_cast<engine::MoveTo*>(seq->actionAt(1)), nullptr);
    engine::Node* body = part(node, "body");
    advance(5, 20);
    EXPECT_FLOAT_EQ(body->getPositionX(), 10);
    advance(10, 20);  // 0.75 s
    // After 15 frames the move is half done: 10 + (30 - 10) / 2 = 20. If the still stretch had
    // been dropped instead of delayed, the part would have arrived by now.
    EXPECT_NEAR(body->getPositionX(), 20, 0.5);
}

TEST_F(Builder, TweenOffHoldsThenJumps) {
    an::CCAniNode* node = actor(20, R"("jump": {"name": "jump", "fr": 11, "data": {
        "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100},
                 {"fi": 10, "v": 1, "x": 100, "y": 0, "tt": 1}]}})");
    ASSERT_TRUE(node->play("jump", 0, 0));
    engine::Node* body = part(node, "body");
    // The "tt" of 1 stands on the later key and governs the stretch leading to it. At 0.45 s a
    // tween would already show x = 90, while here the part still sits at 0; at 0.55 s it is at
    // 100.
    advance(9, 20);
    EXPECT_FLOAT_EQ(body->getPositionX(), 0);
    advance(2, 20);
    EXPECT_FLOAT_EQ(body->getPositionX(), 100);
}

TEST_F(Builder, VisibilitySwitchesFollowTheKeyFrames) {
    an::CCAniNode* node = actor(20, R"("blink": {"name": "blink", "fr": 21, "data": {
        "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100},
                 {"fi": 10, "v": 0, "x": 1, "y": 0},
                 {"fi": 20, "v": 1, "x": 2, "y": 0}]}})");
    ASSERT_TRUE(node->play("blink", 0, 0));
    engine::Node* body = part(node, "body");
    const bool expected[] = {true, false, true};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(body->isVisible(), expected[k]) << "at frame " << (10 * k);
        // The checks fall at frames 0, 11 and 21. Sampling one frame after the keys at 10 and 20
        // keeps the result clear of rounding at the exact switching time.
        advance(k == 0 ? 11 : 10, 20);
    }
}

TEST_F(Builder, EndCallBackAfterLengthMinusOneFramesScaledBySpeed) {
    struct Case {
        float speed;
        // The action lasts (30 - 1) / 30 s, which is 58 steps of 1/60 s, so 57 is just before the
        // end and 59 just after. At speed 2 it takes 29 steps, checked at 28 and 30.
        int before, after;  // frames of 1/60 s: not yet called, called
    } cases[] = {{1, 57, 59}, {2, 28, 30}};
    for (const Case& c : cases) {
        an::CCAniNode* node = actor(30, R"("atk": {"name": "atk", "fr": 30, "data": {
            "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100},
                     {"fi": 29, "v": 1, "x": 29, "y": 0}]}})");
        node->setSpeed(c.speed);
        // Making the counter sets done back to 0, so the second case does not start with the call
        // of the first.
        ASSERT_TRUE(node->play("atk", counter("done"), 0));
        advance(c.before, 60);
        EXPECT_EQ(global("done"), 0) << "speed " << c.speed;
        advance(c.after - c.before, 60);
        EXPECT_EQ(global("done"), 1) << "speed " << c.speed;
        advance(60, 60);
        EXPECT_EQ(global("done"), 1) << "called once";
        // Takes the finished node off the running scene before the next case adds its own.
        node->removeFromParent();
    }
}

TEST_F(Builder, CacheOnlyFillsTheCacheAndRunsNothing) {
    an::CCAniNode* node = actor(30, R"("atk": {"name": "atk", "fr": 30, "data": {
        "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100},
                 {"fi": 29, "v": 1, "x": 29, "y": 0}]}})");
    // The handler is set so that a wrongly started action would be noticed: the 60 frames below
    // last 2 s, well past the action's 29/30 s.
    node->stub()->setDoneHandler(counter("done"));
    // The last argument asks for building only. The actions land in the cache, but neither the
    // node, its part nor the speed list gets anything to run.
    ASSERT_TRUE(processAniNodeActions(node, "atk", true));
    EXPECT_TRUE(node->actionCache().hasCached("atk", false));
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(part(node, "body")->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->speedActions()->count(), 0u);
    advance(60, 30);
    EXPECT_EQ(global("done"), 0);
    // An unknown action name gives false even when only the cache is to be filled.
    EXPECT_FALSE(processAniNodeActions(node, "missing", true));
}

TEST_F(Builder, ReplayFromTheCacheMatchesTheBuild) {
    an::CCAniNode* node = actor(20, R"("go": {"name": "go", "fr": 21, "data": {
        "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100},
                 {"fi": 20, "v": 1, "x": 100, "y": 0}]}})");
    float first = 0;
    // Round 0 builds the action and round 1 plays what the cache holds. The second round begins
    // with the part at about x = 25, so play has to put it back to the first key frame itself.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(node->play("go", 0, 0));
        EXPECT_EQ(node->actionCache().hasCached("go", false), true);
        EXPECT_FLOAT_EQ(part(node, "body")->getPositionX(), 0);  // replays start from the first frame
        advance(5, 20);
        if (round == 0) first = part(node, "body")->getPositionX();
        else EXPECT_FLOAT_EQ(part(node, "body")->getPositionX(), first);
    }
    // Five of twenty frames have run, so x is a quarter of 100. This guards against both rounds
    // agreeing on a wrong value.
    EXPECT_NEAR(first, 25, 0.5);
}

TEST_F(Builder, ColourReachesTheSpritesBelowThePartOnly) {
    an::CCAniNode* node = actor(20, R"("tint": {"name": "tint", "fr": 11, "data": {
        "box": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "cm": 1, "a": 100,
                 "rd": 50, "g": 100, "b": 0, "ra": 10, "ga": 20, "ba": 30, "aa": 0},
                {"fi": 10, "v": 1, "x": 1, "y": 0, "cm": 0, "a": 0}]}})");
    ASSERT_TRUE(node->play("tint", 0, 0));
    auto* inner = dynamic_cast<engine::Sprite*>(part(node, "inner"));
    engine::Node* box = part(node, "box");
    ASSERT_NE(inner, nullptr);
    // Red comes from the key "rd", since "r" is the rotation. The multipliers are percentages,
    // while the added amounts "ra", "ga" and "ba" are used as they are, as the 30 for blue shows.
    EXPECT_EQ(inner->getColor().r, 127);  // 50 % of 255, truncated
    EXPECT_EQ(inner->getColor().g, 255);
    EXPECT_EQ(inner->getColor().b, 0);
    EXPECT_EQ(inner->getOpacity(), 255);
    EXPECT_FLOAT_EQ(inner->getAdditiveColor().b, 30);
    EXPECT_EQ(box->getColor().r, 255);  // the part itself is not tinted
    advance(5, 20);                     // half-way to colour mode 0 with alpha 0
    EXPECT_NEAR(inner->getOpacity(), 128, 2);
    // Colour mode 0 aims at untinted white, so red goes from 127 to 255 and is at 191 half-way.
    // The added blue falls from 30 to 0 and is at 15. Alpha still counts in that mode and takes
    // the opacity to 0.
    EXPECT_NEAR(inner->getColor().r, 191, 2);
    EXPECT_NEAR(inner->getAdditiveColor().b, 15, 0.5);
    advance(6, 20);
    EXPECT_EQ(inner->getOpacity(), 0);
    EXPECT_FLOAT_EQ(inner->getAdditiveColor().r, 0);
}

namespace {

// The sub-action "swing" of 10 frames moves "arm" to x = 10 × frame; the
// main action starts its window at frame 0.
std::string swingActor(int ff, int fn, int mode) {
    // Ten key frames, one per frame, put x at 0, 10, up to 90, so the position tells which frame
    // of the sub-action is showing. In the main action "ff" is the first frame of the window, "fn"
    // its number of frames and "lp" the play mode.
    std::string frames;
    for (int i = 0; i < 10; ++i)
        frames += (i ? "," : "") + std::string(R"({"fi": )") + std::to_string(i) + R"(, "v": 1, "x": )" +
                  std::to_string(10 * i) + R"(, "y": 0, "cX": 1, "cY": 1, "a": 100})";
    return actorJson(10, R"("go": {"name": "go", "fr": 40, "data": {
        "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100, "sub": "swing", "ff": )" +
                             std::to_string(ff) + R"(, "fn": )" + std::to_string(fn) + R"(, "lp": )" +
                             std::to_string(mode) + R"(}]}})",
                     R"("swing": {"name": "swing", "fr": 10, "data": {"arm": [)" + frames + "]}}");
}

}  // namespace

TEST_F(Builder, SubActionWindowWrapsInPlayModeTwoAndStopsOtherwise) {
    // Sampled half-way through each frame of the window, 1/100 s steps.
    struct Case {
        int mode;
        float expected[5];
    } cases[] = {{2, {85, 90, 5, 15, 25}}, {0, {85, 90, 90, 90, 90}}};
    for (const Case& c : cases) {
        // Each mode writes its own folder, because loaded data is keyed by path and a shared name
        // could hand the second case the tracks of the first.
        an::CCAniNode* node = addNode(writeActor("s" + std::to_string(c.mode), swingActor(8, 5, c.mode), kFrames));
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->play("go", 0, 0));
        engine::Node* arm = part(node, "arm");
        // At 10 frames a second one frame is ten of these steps, so five steps reach the middle of
        // the first frame and the ten in the loop move on to the middle of the next.
        advance(5, 100);
        for (int k = 0; k < 5; ++k) {
            EXPECT_NEAR(arm->getPositionX(), c.expected[k], 1.5) << "mode " << c.mode << " window frame " << k;
            advance(10, 100);
        }
        // The cache key is made of the sub-action's name, first frame and frame count.
        EXPECT_TRUE(node->actionCache().hasCached("swing_8_5", false));
        node->removeFromParent();
    }
}

TEST_F(Builder, TwoWindowsOfOneSubActionUseTwoKeys) {
    an::CCAniNode* node = addNode(writeActor("w", swingActor(0, 10, 0), kFrames));
    ASSERT_NE(node, nullptr);
    // Builds the argument list for playSub in the order it is read: name, first frame, frame
    // count, play mode. The mode is 0 here.
    auto args = [](int ff, int fn) {
        engine::Array* a = engine::Array::create();
        a->addObject(engine::String::create("swing"));
        for (int v : {ff, fn, 0}) a->addObject(engine::Integer::create(v));
        return a;
    };
    node->playSub(args(0, 10));
    // This window runs past the 10 frames of the sub-action. The key still carries the count that
    // was asked for, so the two windows do not overwrite each other.
    node->playSub(args(5, 10));
    EXPECT_TRUE(node->actionCache().hasCached("swing_0_10", false));
    EXPECT_TRUE(node->actionCache().hasCached("swing_5_10", false));
    // Packed playback is left on in this test, so the result is looked up as a program and not as
    // an engine action.
    ASSERT_NE(node->actionCache().GetProgram("swing_0_10", "arm"), nullptr);
    EXPECT_NE(node->actionCache().GetProgram("swing_0_10", "arm"), node->actionCache().GetProgram("swing_5_10", "arm"));
    // A sub-action name that is not in the data gives false.
    EXPECT_FALSE(processSubAniNodeActions(node, "nothing", 0, 1, 0));
}

TEST_F(Builder, SubActionWindowsOfMalformedDataEnd) {
    // Key frames out of order, and a first frame near the top of the 32-bit
    // range: the walk ends, nothing overflows.
    an::CCAniNode* node = actor(10, R"("go": {"name": "go", "fr": 2, "data": {
        "body": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100}]}})",
                                R"("back": {"name": "back", "fr": 10, "data": {"arm": [
        {"fi": 5, "v": 1, "x": 50, "y": 0, "cX": 1, "cY": 1, "a": 100},
        {"fi": 2, "v": 1, "x": 20, "y": 0, "cX": 1, "cY": 1, "a": 100},
        {"fi": 9, "v": 1, "x": 90, "y": 0, "cX": 1, "cY": 1, "a": 100}]}})");
    for (int mode : {0, 2}) {
        EXPECT_TRUE(processSubAniNodeActions(node, "back", 5, 10, mode));
        // The end of this window, 2147483000 + 2000, lies 1353 above the largest 32-bit signed
        // value, so the end must not be computed in plain int arithmetic.
        EXPECT_TRUE(processSubAniNodeActions(node, "back", 2147483000, 2000, mode));
        // The start lies far below frame 0, so a walk that stepped through the gap frame by frame
        // would take some two billion steps.
        EXPECT_TRUE(processSubAniNodeActions(node, "back", -2147483000, 3, mode));
    }
    EXPECT_TRUE(node->actionCache().hasCached("back_5_10", false));
}

TEST_F(Builder, ANewPlayStopsTheColourTweensOfThePreviousOne) {
    an::CCAniNode* node = actor(20, R"("fade": {"name": "fade", "fr": 21, "data": {
        "box": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "cm": 0, "a": 100},
                {"fi": 20, "v": 1, "x": 1, "y": 0, "cm": 0, "a": 0}]}},
      "still": {"name": "still", "fr": 1, "data": {
        "box": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "cm": 0, "a": 100}]}})");
    auto* inner = dynamic_cast<engine::Sprite*>(part(node, "inner"));
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(node->play("fade", 0, 0));
    advance(10, 20);
    // Ten of the twenty frames have run, so the fade is half-way from 255 to 0. The next play thus
    // interrupts a tween that is still active.
    EXPECT_NEAR(inner->getOpacity(), 128, 2);
    ASSERT_TRUE(node->play("still", 0, 0));
    EXPECT_EQ(inner->getOpacity(), 255);
    advance(5, 20);
    EXPECT_EQ(inner->getOpacity(), 255);  // the old fade no longer runs
    // The fade was given for "box" but acts on the sprite below it, so stopping only the actions
    // on the part itself would leave it running here.
    EXPECT_EQ(inner->numberOfRunningActions(), 0u);
}
