// The script class FmodAudioEngine: scripts reach the engine through
// sharedEngine, ids come back as numbers, wrong calls raise script errors;
// and the frame loop's post-draw hook drives the update.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <memory>

#include "AudioTestSupport.h"
#include "audio/AudioLifecycle.h"
#include "audio/FmodAudioEngine.h"
#include "shared/Hash.h"
#include "audio/lua_FmodAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "host/HostServices.h"
#include "engine/scene/Scene.h"
#include "fmodex/output.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/LuaStack.h"
#include "support/TestSupport.h"

using namespace audio_test;

// `stack` is declared last and so is destroyed first, while the listener and the folder still
// exist. Each test gets a new Lua state, but the engine behind the binding is the shared
// singleton.
class AudioScript : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::instance().setResourceRoot(dir.path());
        engine::FileUtils::instance().setSearchPaths({});
        engine::FileUtils::instance().purgeCachedEntries();
        dir.write("ping.wav", encode(constant(20000, 0.25f), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        bindFmodAudioEngine(stack->getLuaState());
    }
    // Closes the audio while `ear` is still alive, since the running system mixes into its output.
    // The effects volume goes back to 1 because a script here lowers it on the shared engine.
    void TearDown() override {
        shutdownAudio();
        FmodAudioEngine::sharedEngine()->setEffectsVolume(1.0f);
        engine::FileUtils::instance().purgeCachedEntries();
    }
    varn_test::ScratchDir dir;
    Listener ear{dir.file("mix.wav")};
    std::unique_ptr<engine::LuaStack> stack{engine::LuaStack::create()};
};

// The script's assert compares its ids with the hash computed in C++, so a number that lost digits
// on its way through Lua would raise an error and spoil the result.
TEST_F(AudioScript, ScriptsPlayAndStopEffectsByNumericId) {
    const std::string code =
        "local e = FmodAudioEngine:sharedEngine()\n"
        "e:setEffectsVolume(0.5)\n"
        "local id = e:playEffect('ping.wav')\n"
        "local again = e:playEffect('PING.wav', false)\n"
        "assert(id == again and id == " + std::to_string(_Hash("ping.wav")) + ")\n"
        "ids = id\n"
        "return e:getEffectsVolume() * 10\n";
    // The script's result arrives as a whole number, so the volume of 0.5 is multiplied by 10 to
    // come through as 5.
    EXPECT_EQ(stack->executeString(code.c_str()), 5);
    // Index 1 is the right sample of the first frame. Each play gives 0.25 * 0.5 = 0.125 there,
    // and both start on the same frame because nothing is mixed while the script runs.
    EXPECT_FLOAT_EQ(ear.listen(1)[1], 0.25f);  // two overlapping plays at half volume
    EXPECT_EQ(stack->executeString("FmodAudioEngine:sharedEngine():stopAllEffects() return 1"), 1);
    EXPECT_FLOAT_EQ(ear.listen(1)[1], 0.125f);  // the stop reaches the latest play only
    // Music through the script surface with its default arguments.
    dir.write("theme.wav", encode(constant(20000, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // `playing` is read before the stop, so the script returns 1 only if the music was running and
    // then ended. The and/or turns that boolean into a number.
    EXPECT_EQ(stack->executeString("local e = FmodAudioEngine:sharedEngine()\n"
                                   "e:playBackgroundMusic('theme.wav', true)\n"
                                   "local playing = e:isBackgroundMusicPlaying()\n"
                                   "e:stopBackgroundMusic()\n"
                                   "return (playing and not e:isBackgroundMusicPlaying()) and 1 or 0"),
              1);
}

TEST_F(AudioScript, WrongArgumentsAndMissingSelfRaiseErrors) {
    varn_test::LogCapture log;
    // Called with a dot, the first argument takes the place of self, and here it is nil. The error
    // ends the script before its return, so executeString gives 0 and not 1.
    EXPECT_EQ(stack->executeString("FmodAudioEngine.stopEffect(nil, 1) return 1"), 0);
    EXPECT_TRUE(log.contains("invalid 'self' in function 'stopEffect'"));
    // Without clearing, an earlier message could satisfy a later check, as two of these errors
    // name the same function.
    log.clear();
    EXPECT_EQ(stack->executeString("FmodAudioEngine:sharedEngine():stopEffect('x') return 1"), 0);
    EXPECT_TRUE(log.contains("error in function 'stopEffect'"));
    log.clear();
    EXPECT_EQ(stack->executeString("FmodAudioEngine:sharedEngine():playEffect() return 1"), 0);
    EXPECT_TRUE(log.contains("error in function 'playEffect'"));
}

namespace {
// Notes the sound system's update count whenever it is drawn.
class UpdateWitness : public engine::Node {
public:
    static UpdateWitness* create() {
        auto* w = new UpdateWitness();
        w->autorelease();
        return w;
    }
    // Draws nothing. It stores the count as it stands in the middle of the frame, which tells an
    // update made before drawing from one made after it.
    void draw(engine::Renderer&, const engine::AffineTransform&) override { seenAtDraw = fmodex::updateCount(); }
    uint64_t seenAtDraw = 0;
};
}  // namespace

// The audio hooks as the host wires them into the director.
void installHostFrameHooks(engine::Director* director) {
    varn::HostServices services;
    // The order matters: the first call fills `services`, and the second passes what it holds on
    // to the director.
    varn::installSubsystemHooks(services);
    services.installFrameHooks(director);
}

TEST_F(AudioScript, FrameLoopUpdatesAudioAfterDrawing) {
    engine::Director* director = engine::Director::getInstance();
    installHostFrameHooks(director);
    engine::Scene* scene = engine::Scene::create();
    UpdateWitness* witness = UpdateWitness::create();
    scene->addChild(witness);
    director->runWithScene(scene);
    // The hook runs in this step as well, and must not start the system when no sound has been
    // loaded.
    director->step(1.0f / 60);  // before any sound: the system stays down
    EXPECT_FALSE(FmodPlayer::bFmodInitialized);
    FmodAudioEngine::sharedEngine()->playEffect("ping.wav");
    for (int frame = 0; frame < 3; ++frame) {
        // Read anew for each frame, so the checks hold frame by frame. With a first count of 7,
        // the witness sees 7 while drawing and the count is 8 once the step returns.
        const uint64_t before = fmodex::updateCount();
        director->step(1.0f / 60);
        EXPECT_EQ(witness->seenAtDraw, before) << "no update before the frame is drawn";
        EXPECT_EQ(fmodex::updateCount(), before + 1) << "one update per drawn frame";
    }
    // Drops the director together with its hooks, so the next test starts with a new one.
    engine::Director::destroyInstance();
}

// A timeline's sound key frame plays the effect at its gain, pitch and pan
// when the timeline reaches it.
TEST_F(AudioScript, TimelineSoundKeysPlayThroughTheEffects) {
    engine::Director* director = engine::Director::getInstance();
    installHostFrameHooks(director);
    // The numbers of the key are its time in seconds, then, after the file name, pitch, pan and
    // gain, as the levels and the length checked below show.
    dir.write("chime.layout",
              "layout 1\nnode Node as root\nend\nsequence in length 0.5\n  sounds\n"
              "    key 0.1 \"ping.wav\" 2 -0.5 0.5\n  end\nend\n");
    engine::Scene* scene = engine::Scene::create();
    director->runWithScene(scene);
    engine::LayoutReader* reader = engine::LayoutReader::create();
    engine::Node* root = reader->readNodeGraphFromFile(dir.file("chime.layout"));
    // A fatal check, because the lines below use the node.
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    reader->getAnimationManager()->runAnimationsForSequenceNamed("in");
    // Three steps reach 0.05 s, before the key at 0.1 s. The six after that bring the timeline to
    // 0.15 s and past it.
    for (int i = 0; i < 3; ++i) director->step(1.0f / 60);
    EXPECT_EQ(soundingFrames(ear.listen(100)), 0) << "not before its time";
    for (int i = 0; i < 6; ++i) director->step(1.0f / 60);
    // Director steps mix no frames, so the effect is still at its first frame here although the
    // timeline has moved beyond the key. The block is long enough to contain its end.
    const std::vector<float> heard = ear.listen(30000);
    EXPECT_FLOAT_EQ(heard[0], 0.125f);   // 0.25 at gain 0.5, on the left
    EXPECT_FLOAT_EQ(heard[1], 0.0625f);  // pan -0.5: the right half of it
    EXPECT_NEAR(static_cast<double>(soundingFrames(heard)), 10000, 2);  // pitch 2: half the length
    // the pan was for that play only
    EXPECT_FLOAT_EQ(FmodAudioEngine::soundsBuffer.at(_Hash("ping.wav"))->getPan(), 0.5f);
    engine::Director::destroyInstance();
}

TEST_F(AudioScript, DirectorTeardownShutsTheAudioDown) {
    engine::Director* director = engine::Director::getInstance();
    installHostFrameHooks(director);
    FmodAudioEngine::sharedEngine()->playEffect("ping.wav");
    FmodAudioEngine::sharedEngine()->playBackgroundMusic("ping.wav", true);
    // Makes sure that the system is running, as otherwise the check for a closed system would pass
    // without a teardown.
    ASSERT_TRUE(FmodPlayer::bFmodInitialized);
    director->end();
    // After end(), this pass of the loop returns false, and the audio must be down by then without
    // a call to shutdownAudio from the test.
    EXPECT_FALSE(director->mainLoop()) << "the loop ends";
    EXPECT_FALSE(FmodPlayer::bFmodInitialized) << "the system is closed";
    EXPECT_TRUE(FmodAudioEngine::soundsBuffer.empty()) << "the effects are freed";
    EXPECT_FALSE(FmodAudioEngine::musicPlayer.isLoaded()) << "the music is unloaded";
    engine::Director::destroyInstance();
}
