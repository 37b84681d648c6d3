// Combined effects: the description cache, the segment machinery (modes,
// wrap-arounds, delays, the end of the list) and a version 1.2 actor
// playing its effect part through the default factory.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ani/CAniNodeCacheManager.h"
#include "ani/ComEffPart.h"
#include "EffectsFixture.h"
#include "engine/sprites/AnimationCache.h"

using effects_test::EffectsFixture;
using effects_test::effJson;

namespace {
// The braces fill the fields by position, so the arguments have to keep the order of the struct:
// first frame, frame count, mode, delay, visibility.
an::tagEffInfo entry(int first, int count, int mode, float delay = 0, bool visible = true) {
    return an::tagEffInfo{first, count, mode, delay, visible};
}
}  // namespace

TEST_F(EffectsFixture, DescriptionIsReadOnceAndSharedByUseCount) {
    // The extra text lands inside "ani_s". Its values cover three readings: tY comes back with its
    // sign flipped, mX unchanged, and cX is accepted although it is written as a string.
    const std::string folder = writeEffect("fx/hit", 12, 0, R"(, "tY": 7, "mX": 2, "etc": 5, "cX": "1.5")");
    an::tagComEffData* data = an::ComEffectParserJson::Parser(folder);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->fps, 24);  // fps 0 becomes 24
    EXPECT_EQ(data->fr, 12);
    EXPECT_EQ(data->imgs.size(), 12u);
    EXPECT_EQ(data->imgs[3], "f3.png");
    EXPECT_FLOAT_EQ(data->tY, -7);
    EXPECT_FLOAT_EQ(data->mX, 2);
    EXPECT_FLOAT_EQ(data->cX, 1.5f);
    EXPECT_EQ(data->etc, 5);
    EXPECT_EQ(data->blend, "normal");
    EXPECT_EQ(data->name, "burst");
    EXPECT_EQ(data->useCount, 1);
    // The second call returns the same address, so the description was not built again; it just
    // adds a use.
    EXPECT_EQ(an::ComEffectParserJson::Parser(folder), data);
    EXPECT_EQ(data->useCount, 2);
    // Two releases answer the two Parser() calls, and the second one erases the entry. The pointer
    // read above is dead from here on and must not be used again.
    an::ComEffectParserJson::release(folder);
    an::ComEffectParserJson::release(folder);
    EXPECT_TRUE(an::ComEffectParserJson::eff_datas().empty());
    an::ComEffectParserJson::release(folder);  // unknown now: nothing happens

    scratch.write("neg/eff.json", effJson(2, -3));
    // Each of these two calls takes a use that is not given back here; the fixture's TearDown()
    // empties the cache.
    ASSERT_NE(an::ComEffectParserJson::Parser("neg"), nullptr);
    EXPECT_EQ(an::ComEffectParserJson::Parser("neg")->fps, 24);
}

TEST_F(EffectsFixture, MalformedDescriptionsAreRefusedAndNotCached) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"not json", "{"},
        {"array root", "[]"},
        {"no ani_s", R"({"fps": 10})"},
        {"no imgs", R"({"ani_s": {"fr": 2}, "fps": 10})"},
        {"no fr", R"({"ani_s": {"imgs": []}, "fps": 10})"},
        {"fr not an integer", R"({"ani_s": {"imgs": [], "fr": 2.5}, "fps": 10})"},
        {"no fps", R"({"ani_s": {"imgs": [], "fr": 2}})"},
        {"negative fr", R"({"ani_s": {"imgs": [], "fr": -1}, "fps": 10})"},
        {"too many frames", R"({"ani_s": {"imgs": [], "fr": 5000}, "fps": 10})"},
    };
    int n = 0;
    // Each case gets a folder of its own, so no result can come from a description cached for
    // another case.
    for (const auto& c : cases) {
        const std::string folder = "bad" + std::to_string(n++);
        scratch.write(folder + "/eff.json", c.text);
        EXPECT_EQ(an::ComEffectParserJson::Parser(folder), nullptr) << c.name;
    }
    // Guards the table itself: a case that is dropped by accident fails the test instead of
    // passing unnoticed.
    EXPECT_EQ(n, 9);
    EXPECT_EQ(an::ComEffectParserJson::Parser("missing"), nullptr);
    EXPECT_TRUE(an::ComEffectParserJson::eff_datas().empty());

    // A failed InitWithPath() leaves the node without a parent, and play() on it must start no
    // action.
    an::CComEffNode* node = effectNode("missing");
    EXPECT_FALSE(node->isInitialised());
    EXPECT_EQ(node->getParent(), nullptr);
    node->play({entry(0, 2, 0)}, 1);  // ignored
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(EffectsFixture, SegmentsPlayTheirFramesInOrderWithWrapArounds) {
    writeEffect("fx/hit", 12, 10);
    const struct {
        const char* name;
        an::tagEffInfo entry;
        std::vector<int> shown;
        float speed = 1;
    } cases[] = {
        // start 3, count 20: 3..11, then the rest of 11 wraps and, running to the end, plays 0..11
        {"mode 4", entry(3, 20, 4), {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}},
        {"mode 0", entry(10, 8, 0), {10, 11, 0, 1, 2, 3, 4, 5, -1}},
        {"mode 1, count 3", entry(5, 3, 1), {5, 0, -1}},
        {"mode 1, count 1", entry(5, 1, 1), {5, -1}},
        // the same segment three times over (its action is run again)
        {"mode 0, three rounds", entry(0, 36, 0),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
          0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}},
        {"mode 0, two rounds at double speed", entry(4, 24, 0),
         {4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, -1}, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        an::CComEffNode* node = effectNode("fx/hit");
        ASSERT_TRUE(node->isInitialised());
        node->play({c.entry}, c.speed);
        EXPECT_EQ(record(node, 0.1f / c.speed), c.shown) << c.name;
        EXPECT_FALSE(node->isVisible()) << c.name;  // the end of the list hides the node
        node->removeFromParent();
        ++n;
    }
    EXPECT_EQ(n, 6);
}

// At a tick rate a multiple of the effect's rate every frame shows for one
// whole period, at wrap-arounds and between entries too (no tick of the
// empty start frame between two segments).
TEST_F(EffectsFixture, EveryFrameShowsForOneFullPeriodAcrossSegmentBoundaries) {
    using Runs = std::vector<std::pair<int, int>>;  // frame, ticks in a row
    const struct {
        const char* name;
        int fps, ticksPerSecond;
        an::EffInfoList list;
        Runs runs;
    } cases[] = {
        // frame 5, then frame 0 for one full period twice
        {"mode 1, count 3 at 10 fps", 10, 60, {entry(5, 3, 1)}, {{5, 6}, {0, 12}}},
        {"wrap-around at 8 fps", 8, 64, {entry(10, 4, 0)}, {{10, 8}, {11, 8}, {0, 8}, {1, 8}}},
        {"entries without a delay", 10, 60, {entry(0, 2, 0), entry(7, 1, 0), entry(7, 1, 0)},
         {{0, 6}, {1, 6}, {7, 12}}},
    };
    for (const auto& c : cases) {
        writeEffect("fx/tick" + std::to_string(c.fps), 12, c.fps);
        an::CComEffNode* node = effectNode("fx/tick" + std::to_string(c.fps));
        node->play(c.list, 1);
        Runs runs;
        for (int i = 0; i < 400 && node->isVisible(); ++i) {
            step(1.0f / float(c.ticksPerSecond));
            if (!node->isVisible()) break;
            const int frame = shownFrame(node);
            if (runs.empty() || runs.back().first != frame) runs.emplace_back(frame, 0);
            ++runs.back().second;
        }
        EXPECT_EQ(runs, c.runs) << c.name;
        node->removeFromParent();
    }
}

// What each tick shows (-2 while the node is hidden) for lists that test an
// entry's visibility after its delay and not without one, a speed that is
// not above 0, and entries of no frames. 8 fps at 64 ticks per second:
// eight ticks a frame.
TEST_F(EffectsFixture, VisibilitySpeedAndEmptyEntriesTickByTick) {
    using Runs = std::vector<std::pair<int, int>>;
    const struct {
        const char* name;
        an::EffInfoList list;
        float speed;
        Runs runs;
    } cases[] = {
        {"an entry's visibility applies after its delay", {entry(0, 1, 0, 0.125f, false)}, 1, {{-1, 7}, {-2, 41}}},
        {"an entry without a delay keeps the node's visibility",
         {entry(0, 1, 0, 0.125f, true), entry(3, 1, 0, 0, false)}, 1, {{-1, 7}, {0, 8}, {3, 8}, {-2, 25}}},
        {"speed 0 plays at speed 1", {entry(0, 2, 0)}, 0, {{0, 8}, {1, 8}, {-2, 32}}},
        {"a negative speed plays at speed 1", {entry(0, 2, 0)}, -3, {{0, 8}, {1, 8}, {-2, 32}}},
        {"an entry of no frames is skipped", {entry(3, 0, 0), entry(5, 1, 0)}, 1, {{5, 8}, {-2, 40}}},
    };
    writeEffect("fx/ticks", 12, 8);
    int n = 0;
    for (const auto& c : cases) {
        an::CComEffNode* node = effectNode("fx/ticks");
        node->play(c.list, c.speed);
        EXPECT_FLOAT_EQ(node->getPlaySpeed(), c.speed > 0 ? c.speed : 1) << c.name;
        Runs runs;
        for (int i = 0; i < 48; ++i) {
            step(1.0f / 64);
            const int shown = node->isVisible() ? shownFrame(node) : -2;
            if (runs.empty() || runs.back().first != shown) runs.emplace_back(shown, 0);
            ++runs.back().second;
        }
        EXPECT_EQ(runs, c.runs) << c.name;
        node->removeFromParent();
        ++n;
    }
    EXPECT_EQ(n, 5);
}

TEST_F(EffectsFixture, EachFrameShowsFromItsOwnStartTime) {
    // 8 fps: every time below is exact in binary
    writeEffect("fx/hit", 4, 8);
    an::CComEffNode* node = effectNode("fx/hit");
    node->play({entry(0, 4, 0)}, 1);
    step(0);  // the delay entry runs
    std::vector<int> shown;
    const float steps[] = {0.0625f, 0.0625f, 0.125f, 0.125f, 0.0625f, 0.0625f, 0.0625f};
    for (float dt : steps) {
        step(dt);
        shown.push_back(shownFrame(node));
    }
    // frame k from k/8 s on; at 0.5 s the segment ends and the sprite is empty again
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 3, -1, -1}));
}

TEST_F(EffectsFixture, ListsSkipEntriesPastTheEndAndWaitTheirDelays) {
    writeEffect("fx/hit", 12, 10);
    an::CComEffNode* node = effectNode("fx/hit");
    node->play({entry(12, 3, 0), entry(0, 2, 0, 0.5f, true), entry(7, 1, 0)}, 2);
    EXPECT_FLOAT_EQ(node->getPlaySpeed(), 2);
    // Entry 0 starts past the last frame: skipped. Entry 1 waits 0.5 s at
    // double speed (0.25 s), entry 2 follows at once.
    int framesBeforeFirst = 0;
    while (shownFrame(node) == -1 && framesBeforeFirst < 100) {
        step(0.025f);
        ++framesBeforeFirst;
    }
    EXPECT_GE(framesBeforeFirst, 10);
    EXPECT_LE(framesBeforeFirst, 12);
    EXPECT_EQ(shownFrame(node), 0);
    EXPECT_EQ(record(node, 0.05f), (std::vector<int>{0, 1, 7, -1}));
    EXPECT_EQ(node->getPlayIndex(), 2);
}

TEST_F(EffectsFixture, NodesSharingADescriptionReleaseItWithTheAtlas) {
    writeEffect("fx/hit", 4, 10, R"(, "mX": 2, "mY": 0.5)", "add");
    // The references keep both nodes alive after they leave the parent, so the test decides when
    // each one is destroyed.
    engine::RefPtr<an::CComEffNode> a(effectNode("fx/hit"));
    engine::RefPtr<an::CComEffNode> b(effectNode("fx/hit"));
    ASSERT_TRUE(a->isInitialised() && b->isInitialised());
    EXPECT_EQ(an::ComEffectParserJson::eff_datas().at("fx/hit/eff.json").useCount, 2);
    EXPECT_EQ(an::CAniNodeCacheManager::userCount("fx/hit/eff.plist"), 2);
    EXPECT_FLOAT_EQ(a->getEffectSprite()->getScaleX(), 2);
    EXPECT_FLOAT_EQ(a->getEffectSprite()->getScaleY(), 0.5f);
    EXPECT_EQ(a->getEffectSprite()->getBlendFunc(), (engine::BlendFunc{0x0302, 1}));
    EXPECT_TRUE(a->getEffectSprite()->isBlendFuncSetByUser());
    EXPECT_EQ(a->getPosition(), engine::Vec2(10, 20));
    EXPECT_EQ(a->getZOrder(), 3);
    EXPECT_EQ(a->getParent(), parent);
    a->play({entry(0, 2, 0)}, 1);
    step(0.05f);
    step(0.05f);
    // The cached name carries the frame range counted from 1: frames 0 and 1 become "_1_2".
    EXPECT_NE(engine::AnimationCache::instance().getAnimation("fx/hit/eff.plist_1_2"), nullptr);

    // Dropping the parent's reference, then the test's, then the pool's destroys the first node.
    // Its use goes with it, but the description has to stay for the second node.
    a->removeFromParent();
    a = nullptr;
    pool.drain();
    step(0.05f);
    EXPECT_EQ(an::ComEffectParserJson::eff_datas().at("fx/hit/eff.json").useCount, 1);
    b->removeFromParent();
    b = nullptr;
    pool.drain();
    step(0.05f);
    // With the last user gone the description, the atlas use and the animation built from its
    // frames all leave their caches.
    EXPECT_TRUE(an::ComEffectParserJson::eff_datas().empty());
    EXPECT_EQ(an::CAniNodeCacheManager::userCount("fx/hit/eff.plist"), 0);
    EXPECT_EQ(engine::AnimationCache::instance().getAnimation("fx/hit/eff.plist_1_2"), nullptr);
}

TEST_F(EffectsFixture, PauseHoldsTheSegmentAndStopEndsIt) {
    writeEffect("fx/hit", 12, 10);
    an::CComEffNode* node = effectNode("fx/hit");
    node->play({entry(0, 12, 0)}, 1);
    for (int i = 0; i < 6; ++i) step(0.05f);
    const int at = shownFrame(node);
    // Six steps of 0.05 s are three frame times, so playback has to be past frame 0; otherwise an
    // unchanged frame during the pause would prove nothing.
    ASSERT_GE(at, 1);
    node->pause();
    for (int i = 0; i < 10; ++i) step(0.05f);
    EXPECT_EQ(shownFrame(node), at);
    node->resume();
    // 0.2 s is two frame times, enough to see the frame advance again from where it was held.
    for (int i = 0; i < 4; ++i) step(0.05f);
    EXPECT_GT(shownFrame(node), at);
    node->stop();
    EXPECT_EQ(node->getEffectSprite()->numberOfRunningActions(), 0u);
}

// A version 1.2 actor: its effect part is a combined effect from
// "<first folder>/com/<img>", built by the default factory.
TEST_F(EffectsFixture, VersionTwelveActorPlaysItsEffectPart) {
    writeEffect("hero/com/slash", 6, 10);
    scratch.write("hero/actor.json", R"({"ver": "1.2", "fps": 10, "type": "com",
      "arm": {"name": "hero", "nodes": [{"name": "eff_a", "img": "slash", "v": 1, "type": 3, "x": 5, "y": 6}]},
      "ani": {"actions": {"cast": {"name": "cast", "fr": 8, "data": {
        "eff_a": [{"fi": 0, "v": 1, "ff": 1, "fn": 3, "lp": 0}]}}}},
      "ani_sub": {}})");
    an::CCAniNode* actor = an::CCAniNode::create("hero", "hero", 0, true, false, -1, -1);
    ASSERT_NE(actor, nullptr);
    scene->addChild(actor);
    ASSERT_TRUE(actor->isVer11());
    ASSERT_EQ(actor->effNum(), 1);
    auto* part = dynamic_cast<an::CComEffNode*>(actor->effNodes()->objectAtIndex(0));
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->isInitialised());
    EXPECT_EQ(part->getParent(), actor->layer3());
    EXPECT_EQ(part->getOwnerName(), "hero");
    EXPECT_EQ(actor->getAllEffectsPath(), std::vector<std::string>{"hero/com/slash"});
    ASSERT_TRUE(actor->play("cast", 0, 0));
    EXPECT_EQ(record(part, 0.1f), (std::vector<int>{1, 2, 3, -1}));
}

TEST_F(EffectsFixture, FramesMissingFromTheListOrTheAtlasAreLeftOut) {
    writeEffect("fx/short", 6, 10);
    // six frames in the atlas, "fr" 6, but only three names, one unknown
    scratch.write("fx/short/eff.json",
                  R"({"ani_s": {"imgs": ["f0.png", "nope.png", "f2.png"], "fr": 6}, "fps": 10})");
    an::CComEffNode* node = effectNode("fx/short");
    ASSERT_TRUE(node->isInitialised());
    node->play({entry(0, 6, 0)}, 1);
    EXPECT_EQ(record(node, 0.1f), (std::vector<int>{0, 2, -1}));
}
