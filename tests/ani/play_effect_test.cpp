// Effect frames: combined-effect parts of version 1.1 data (through a test
// double of the part), effect call-backs of ordinary data, and the switches
// that silence them (quality level 1, skill effects off).
#include <gtest/gtest.h>

#include "ani/CComEffNode.h"
#include "ani/ComEffPart.h"
#include "engine/base/Values.h"
#include "host/HostServices.h"
#include "platform/VeZOVAZOvazudu.h"
#include "play_Fixture.h"

using play_test::PlayFixture;

namespace {

// Records what the animation node asks of a combined-effect part and draws nothing. The lists and
// speeds are stored per play call, so a test can look at each play separately.
class FakeEffPart : public an::ComEffPart {
public:
    static FakeEffPart* make(const std::string& folder) {
        auto* part = new FakeEffPart();
        part->folder = folder;
        // The part belongs to the autorelease pool until the factory adds it to a layer; from then
        // on its parent keeps it alive.
        part->autorelease();
        return part;
    }
    void play(const an::EffInfoList& list, float speed) override {
        played.push_back(list);
        speeds.push_back(speed);
    }
    void stop() override { ++stops; }
    void pause() override { ++pauses; }
    void resume() override { ++resumes; }
    std::string getPath() const override { return folder; }

    std::string folder;
    std::vector<an::EffInfoList> played;
    std::vector<float> speeds;
    int stops = 0, pauses = 0, resumes = 0;
};

// At 10 fps the first key, at frame 2, stands for a delay of 0.2 s. The second key hides the part,
// so visible and hidden entries both appear in the list.
const char* kVer11 = R"({"ver": "1.1", "fps": 10, "type": "ani",
  "arm": {"name": "hero", "nodes": [{"name": "eff_a", "img": "slash", "v": 1, "type": 3, "cX": 1, "cY": 1}]},
  "ani": {"actions": {"cast": {"name": "cast", "fr": 11, "data": {
    "eff_a": [{"fi": 2, "v": 1, "ff": 0, "fn": 5, "lp": 1, "a": 100},
              {"fi": 10, "v": 0, "ff": 5, "fn": 4, "lp": 0}]}}}},
  "ani_sub": {}})";

// An ordinary image part whose two keys carry effect windows, at frame 0 and at frame 5. Both must
// reach the handler as name, ff, fn and lp.
const char* kOrdinary = R"({"ver": "1.0", "fps": 10, "type": "ani",
  "arm": {"name": "hero", "nodes": [{"name": "eff_glow", "img": "glow.png", "v": 1, "type": 1, "cX": 1, "cY": 1}]},
  "ani": {"actions": {"cast": {"name": "cast", "fr": 11, "data": {
    "eff_glow": [{"fi": 0, "v": 1, "x": 0, "y": 0, "ff": 1, "fn": 2, "lp": 0, "a": 100},
                 {"fi": 5, "v": 1, "x": 5, "y": 0, "ff": 3, "fn": 4, "lp": 2}]}}}},
  "ani_sub": {}})";

}  // namespace

class Effects : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        // Each part made for a node is also kept in parts as a bare pointer, valid only while its
        // layer holds it. The lambda captures the fixture, so the factory must be replaced before
        // the fixture goes away, which TearDown does.
        an::setComEffPartFactory([this](const std::string& folder, engine::Node* layer1, engine::Node*,
                                        const an::AniNodeData&) {
            FakeEffPart* part = FakeEffPart::make(folder);
            layer1->addChild(part);
            parts.push_back(part);
            return part;
        });
    }
    void TearDown() override {
        an::setComEffPartFactory(an::makeComEffNodePart);  // the default, for the tests after these
        // Drops the quality level a test has set; the next instance starts at level 3 again.
        varn::VeZOVAZOvazudu::purge();
        PlayFixture::TearDown();
    }
    std::vector<FakeEffPart*> parts;
    std::function<void(const char*)> run_;
};

// The key frames of one track arrive as a single list in one play call, not one by one as time
// passes. The part's folder is the actor's folder plus com and the node's image name.
TEST_F(Effects, VersionElevenPlaysEffectListsOnTheCombinedParts) {
    an::CCAniNode* node = addNode(writeActor("hero", kVer11, {"x.png"}));
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isVer11());
    EXPECT_EQ(node->getTag(), an::CCAniNode::kVer11Tag);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->folder, scratch.file("hero/com/slash"));
    EXPECT_EQ(node->effNum(), 1);

    node->setSpeed(2);
    ASSERT_TRUE(node->play("cast", 0, 0));
    ASSERT_EQ(parts[0]->played.size(), 1u);
    const an::EffInfoList& list = parts[0]->played[0];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].firstFrame, 0);
    EXPECT_EQ(list[0].frameCount, 5);
    EXPECT_EQ(list[0].playMode, 1);
    // Frame 2 at 10 fps is 0.2 s even though the speed is 2: the delay is not scaled, and the
    // speed is passed to the part separately.
    EXPECT_FLOAT_EQ(list[0].delay, 0.2f);
    EXPECT_TRUE(list[0].visible);
    EXPECT_EQ(list[1].firstFrame, 5);
    EXPECT_FLOAT_EQ(list[1].delay, 0);
    EXPECT_FALSE(list[1].visible);
    EXPECT_FLOAT_EQ(parts[0]->speeds[0], 2);
    EXPECT_EQ(parts[0]->stops, 1);  // stopped before it starts again
    EXPECT_TRUE(node->actionCache().hasCached("cast", true));

    ASSERT_TRUE(node->play("cast", 0, 0));  // replay from the cached list
    ASSERT_EQ(parts[0]->played.size(), 2u);
    EXPECT_EQ(parts[0]->played[1].size(), 2u);

    node->pause();
    node->resume();
    EXPECT_EQ(parts[0]->pauses, 1);
    EXPECT_EQ(parts[0]->resumes, 1);
    node->stopEffects();
    // One stop from each of the two plays and one from stopEffects.
    EXPECT_EQ(parts[0]->stops, 3);
    EXPECT_EQ(node->getAllEffectsPath(), std::vector<std::string>{scratch.file("hero/com/slash")});
}

TEST_F(Effects, EffectFramesCallTheEffectHandlerUnlessSilenced) {
    // Leaves the chunk's one result on the stack, so each caller has to pop it. A failed ASSERT
    // returns from the lambda only, not from the test.
    run_ = [this](const char* code) {
        ASSERT_EQ(luaL_loadstring(L, code), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    };
    run_("calls = {}; return function(...) calls[#calls + 1] = table.concat({...}, ',') end");
    const int handler = engine::script::registerHandler(L, -1);
    lua_pop(L, 1);

    // Sound on both switches gives two calls; quality 1 alone, or skill effects off alone, must
    // give none.
    struct Case {
        int quality;
        bool skillOn;
        int expectedCalls;
    } cases[] = {{3, true, 2}, {1, true, 0}, {2, false, 0}};
    varn::hostServices();  // the host passes the platform services' level to the animation nodes
    for (const Case& c : cases) {
        // The handler looks up the global calls each time it runs, so a new table here is enough
        // to start the next case from zero.
        run_("calls = {}; return nil");
        lua_pop(L, 1);
        an::CCAniNode* node = addNode(writeActor("plain", kOrdinary, {"glow.png"}));
        ASSERT_NE(node, nullptr);
        varn::VeZOVAZOvazudu::getInstance()->setGameEffectQualityLv(c.quality);
        node->SwitchSkillEffect(c.skillOn);
        // Each play gets its own copy of the handler, so the original stays usable for all three
        // cases and is released once, after the loop.
        ASSERT_TRUE(node->play("cast", 0, engine::script::copyHandler(L, handler)));
        // Has to carry the action past frame 5, half a second at 10 fps, or the second effect
        // would not be due yet.
        advance(8, 10);
        lua_getglobal(L, "calls");
        EXPECT_EQ(static_cast<int>(lua_objlen(L, -1)), c.expectedCalls) << "quality " << c.quality;
        if (c.expectedCalls == 2) {
            lua_rawgeti(L, -1, 1);
            EXPECT_STREQ(lua_tostring(L, -1), "eff_glow,1,2,0");
            // The first string still lies on top of the stack, so the table is now at -2.
            lua_rawgeti(L, -2, 2);
            EXPECT_STREQ(lua_tostring(L, -1), "eff_glow,3,4,2");
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
        node->removeFromParent();
    }
    engine::script::releaseHandler(L, handler);
}

// A level that was set survives repeated getInstance calls and ends with purge. The test finishes
// with no instance left, so its level 1 cannot leak into other tests.
TEST(EffectQuality, LevelThreeOnEveryFreshInstance) {
    varn::VeZOVAZOvazudu* first = varn::VeZOVAZOvazudu::getInstance();
    EXPECT_EQ(first->getGameEffectQualityLv(), 3);
    first->setGameEffectQualityLv(1);
    EXPECT_EQ(varn::VeZOVAZOvazudu::getInstance()->getGameEffectQualityLv(), 1);
    varn::VeZOVAZOvazudu::purge();
    EXPECT_EQ(varn::VeZOVAZOvazudu::getInstance()->getGameEffectQualityLv(), 3);
    varn::VeZOVAZOvazudu::purge();
    varn::VeZOVAZOvazudu::purge();  // twice: nothing left to destroy
}
