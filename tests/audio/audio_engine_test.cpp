// The music and effects engine heard through the WAV-file output: effect
// ids, overlapping and looping effects, music controls, volumes and speeds,
// positions, unloading, bad files and the system's life cycle. Players keep
// the default pan of 0.5, so the right channel carries the full level and
// the left half of it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <typeinfo>

#include "AudioTestSupport.h"
#include "audio/AudioLifecycle.h"
#include "audio/FmodAudioEngine.h"
#include "shared/Hash.h"
#include "engine/platform/FileUtils.h"
#include "support/TestSupport.h"

using namespace audio_test;

namespace {
// Picks the right sample of an interleaved stereo frame: frame 99 is element 199. There is no
// bounds check, so the block must hold at least `frame` + 1 frames.
float right(const std::vector<float>& heard, size_t frame = 0) { return heard[2 * frame + 1]; }
float left(const std::vector<float>& heard, size_t frame = 0) { return heard[2 * frame]; }
}  // namespace

// The engine and the file utilities are process-wide singletons, so whatever a test changes in
// them would reach the next one unless SetUp and TearDown put it back. Nothing here starts the
// sound system: the first play does that, and it then mixes into `ear`, which is already installed
// by that time. Time moves only through `ear`, so the calls between two listens all fall on the
// same frame.
class AudioEngine : public ::testing::Test {
protected:
    // The tests reuse names such as theme.wav in different scratch folders, so cached entries are
    // purged before the new root is used. Clearing the hook keeps file reads on the plain path
    // until a test installs its own.
    void SetUp() override {
        files.setResourceRoot(dir.path());
        files.setSearchPaths({});
        files.setFileReadHook(nullptr);
        files.purgeCachedEntries();
    }
    // Players are freed before the system under them closes, and both happen while `ear` still
    // exists, because the running system mixes into the output that `ear` lends it. Volumes and
    // speeds live in the shared engine and would otherwise scale the levels and lengths the next
    // test measures.
    void TearDown() override {
        FmodAudioEngine::end();
        FmodPlayer::FmodClose();
        engine->setBackgroundMusicVolume(1.0f);
        engine->setEffectsVolume(1.0f);
        engine->setMusicSpeed(1.0f);
        engine->setEffectSpeed(1.0f);
        files.purgeCachedEntries();
    }
    // Float WAV stores the sample values unrounded, which lets the tests compare what they hear
    // with EXPECT_FLOAT_EQ.
    void put(const std::string& name, const Pcm& pcm) { dir.write(name, encode(pcm, SF_FORMAT_WAV | SF_FORMAT_FLOAT)); }
    FmodPlayer& music() { return FmodAudioEngine::musicPlayer; }

    // Declared before `ear`, whose initializer asks it for a path. Destruction runs the other way
    // round, so the listener goes before its folder does.
    varn_test::ScratchDir dir;
    Listener ear{dir.file("mix.wav")};
    engine::FileUtils& files = engine::FileUtils::instance();
    FmodAudioEngine* engine = FmodAudioEngine::sharedEngine();
};

TEST(AudioHash, IsCaseInsensitiveAndFixed) {
    struct Case {
        const char* text;
        uint32_t hash;
    } cases[] = {{"", 0u}, {"abc", 1688251520u}, {"ABC", 1688251520u}, {"aBc", 1688251520u}};
    for (const Case& c : cases) EXPECT_EQ(_Hash(c.text), c.hash) << c.text;
    EXPECT_EQ(_Hash("sound/Hit_01.WAV"), _Hash("SOUND/hit_01.wav"));
    // Only ASCII letters fold: '[' and '{', or bytes above 127, stay apart.
    EXPECT_NE(_Hash("["), _Hash("{"));
    // The UTF-8 forms of a small and a capital e with acute differ by 0x20 in the last byte, the
    // same gap as between 'a' and 'A'. A fold that did not check for letters would merge them.
    EXPECT_NE(_Hash("\xc3\xa9"), _Hash("\xc3\x89"));
    EXPECT_EQ(FmodAudioEngine::sharedEngine()->getClassTypeInfo(), _Hash(typeid(FmodAudioEngine).name()));
}

// Needs a case-sensitive file system, where the two names are two files with different levels:
// 0.25 in the first, 0.75 in the second.
TEST_F(AudioEngine, CaseDifferentPathsShareOneIdAndTheFirstFile) {
    put("Hit.wav", constant(1000, 0.25f));
    put("hit.wav", constant(1000, 0.75f));
    const uint32_t first = engine->playEffect("Hit.wav");
    EXPECT_EQ(first, _Hash("Hit.wav"));
    // Runs past the 1000 frames of the first play, so that the block heard below holds the second
    // play alone and not a sum of the two.
    ear.advance(2000);
    EXPECT_EQ(engine->playEffect("hit.wav"), first);
    EXPECT_EQ(FmodAudioEngine::soundsBuffer.size(), 1u);
    // A level of 0.25 although "hit.wav" holds 0.75: the player already stored under the shared id
    // is played again, and the second file is not loaded.
    std::vector<float> heard = ear.listen(10);
    EXPECT_FLOAT_EQ(right(heard), 0.25f);
    EXPECT_FLOAT_EQ(left(heard), 0.125f);
}

TEST_F(AudioEngine, NonLoopingEffectOverlapsAndStopActsOnTheLatest) {
    put("step.wav", constant(10000, 0.25f));
    const uint32_t id = engine->playEffect("step.wav");
    ear.advance(1000);
    engine->playEffect("step.wav");
    // Two plays of one effect add up, 0.25 + 0.25. The first has now used 1001 frames and the
    // second 1.
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.5f);
    // The id names the effect, not a single play, so the pause has to choose one. It takes the
    // later play, and the remaining 0.25 is the first.
    engine->pauseEffect(id);
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.25f);
    // Resumed and stopped with no frame mixed in between, so the second play adds nothing more to
    // the output.
    engine->resumeEffect(id);
    engine->stopEffect(id);
    std::vector<float> heard = ear.listen(20000);
    EXPECT_FLOAT_EQ(right(heard), 0.25f);       // the first play sounds on
    // The first play had used 1000 + 1 + 1 frames by now, leaving 8998 of its 10000.
    EXPECT_EQ(soundingFrames(heard), 10000 - 1002);
}

TEST_F(AudioEngine, LoopingEffectPlayedAgainStopsItsPreviousChannel) {
    put("engine.wav", constant(1000, 0.25f));
    engine->playEffect("engine.wav", true);
    ear.advance(500);
    // The second looping play replaces the first. If both went on, the level below would be 0.5
    // instead of 0.25.
    const uint32_t id = engine->playEffect("engine.wav", true);
    std::vector<float> heard = ear.listen(5000);
    EXPECT_FLOAT_EQ(right(heard), 0.25f);
    EXPECT_EQ(soundingFrames(heard), 5000);  // still looping
    engine->stopAllEffects();
    EXPECT_EQ(soundingFrames(ear.listen(100)), 0);
    // Flipping the lowest bit gives a number that differs from the one loaded id, so no player is
    // stored under it.
    engine->stopEffect(id ^ 1u);  // unknown ids do nothing
}

TEST_F(AudioEngine, RewindMakesMusicLoopWithoutMovingIt) {
    // Sample i is i / 10000, so the level heard equals the position as a fraction, and the two can
    // be checked against each other.
    put("theme.wav", ramp(10000, 10000));
    engine->playBackgroundMusic("theme.wav");
    ear.advance(3000);
    // Despite its name, the call leaves the position at frame 3000 and turns looping on. The track
    // was started without a loop.
    engine->rewindBackgroundMusic();
    EXPECT_FLOAT_EQ(music().getPosition(), 0.3f);
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.3f);
    ear.advance(25000);
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    // The listen took one frame and the advance 25000, so 3000 + 25001 = 28001 frames have passed.
    // Modulo the length of 10000 that is frame 8001. Without the loop the music would have ended
    // at 10000.
    EXPECT_FLOAT_EQ(music().getPosition(), 0.8001f);
}

TEST_F(AudioEngine, MusicPausesResumesAndPauseWithoutMusicChangesNothing) {
    put("theme.wav", constant(20000, 0.5f));
    // An early pause is not remembered: the track started next is heard at once.
    engine->pauseBackgroundMusic();  // nothing plays yet
    engine->playBackgroundMusic("theme.wav");
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.5f);
    engine->pauseBackgroundMusic();
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());  // paused music still counts
    EXPECT_EQ(soundingFrames(ear.listen(3000)), 0);
    engine->resumeBackgroundMusic();
    // One frame was used before the pause and none during its 3000 silent frames, so 19999 are
    // left. The 30000 requested run well past the end, which the next two checks depend on.
    EXPECT_EQ(soundingFrames(ear.listen(30000)), 20000 - 1);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_FALSE(engine->willPlayBackgroundMusic());
}

TEST_F(AudioEngine, PauseAndResumeAllEffectsLeaveTheMusicAlone) {
    put("theme.wav", constant(50000, 0.5f));
    put("ping.wav", constant(50000, 0.25f));
    put("pong.wav", constant(50000, 0.125f));
    engine->playBackgroundMusic("theme.wav");
    engine->playEffect("ping.wav");
    engine->playEffect("pong.wav");
    // The levels 0.5, 0.25 and 0.125 give a different sum for each combination of sounds, so the
    // total tells which of them are running.
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.875f);
    engine->pauseAllEffects();
    // Reads the last of the 100 frames, so the music is shown to last through the block and not
    // just at its start.
    EXPECT_FLOAT_EQ(right(ear.listen(100), 99), 0.5f) << "both effects paused, the music plays on";
    engine->resumeAllEffects();
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.875f) << "both effects resumed";
}

TEST_F(AudioEngine, EffectsVolumeWaitsForTheNextPlayMusicVolumeActsAtOnce) {
    put("theme.wav", constant(50000, 0.5f));
    put("ping.wav", constant(50000, 0.25f));
    engine->playEffect("ping.wav");
    engine->setEffectsVolume(0.5f);
    // The running play keeps the volume it started with, although the getter below already reports
    // the new one.
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.25f);
    EXPECT_FLOAT_EQ(engine->getEffectsVolume(), 0.5f);
    engine->stopAllEffects();
    engine->playEffect("ping.wav");
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.125f);
    // Clears the effect away so that the levels below belong to the music alone.
    engine->stopAllEffects();

    engine->playBackgroundMusic("theme.wav");
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.5f);
    engine->setBackgroundMusicVolume(0.5f);
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.25f);
    EXPECT_FLOAT_EQ(engine->getBackgroundMusicVolume(), 0.5f);
    // The next track starts at the stored volume.
    engine->playBackgroundMusic("theme.wav");
    // 0.5 in the file times the stored 0.5. It also shows that the earlier track was replaced, as
    // two tracks at this level would add up to 0.5.
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.25f);
}

TEST_F(AudioEngine, SpeedShortensMusicAtOnceAndEffectsFromTheNextPlay) {
    put("theme.wav", constant(8000, 0.5f));
    put("ping.wav", constant(8000, 0.25f));
    engine->playBackgroundMusic("theme.wav");
    ear.advance(2000);
    engine->setMusicSpeed(2.0f);
    // 6000 of the 8000 frames were left, and at double speed they pass in 3000 output frames.
    EXPECT_EQ(soundingFrames(ear.listen(10000)), 3000);
    EXPECT_FLOAT_EQ(engine->getMusicSpeed(), 2.0f);

    engine->playEffect("ping.wav");
    // Set after the play began, so that play still lasts its full 8000 frames. The one after it
    // runs at half speed and takes 16000.
    engine->setEffectSpeed(0.5f);
    // The block is longer than the play, so the effect has ended before the next one starts and
    // the two counts do not overlap.
    EXPECT_EQ(soundingFrames(ear.listen(20000)), 8000);
    engine->playEffect("ping.wav");
    EXPECT_EQ(soundingFrames(ear.listen(20000)), 16000);
}

TEST_F(AudioEngine, PositionIsAFractionOfThePcmLength) {
    put("theme.wav", ramp(10000, 10000));
    EXPECT_FLOAT_EQ(music().getPosition(), 0.0f);  // stopped
    engine->playBackgroundMusic("theme.wav");
    EXPECT_EQ(music().getLengthPcm(), 10000u);
    // Half of 10000 is frame 5000, whose ramp value is again 0.5. Hearing that one frame moves the
    // position to 5001, which is the 0.5001 expected after the ignored call.
    music().setPosition(0.5f);
    EXPECT_FLOAT_EQ(music().getPosition(), 0.5f);
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.5f);
    // Multiplied by the length, this is far beyond what an unsigned PCM position can hold.
    music().setPosition(1e30f);  // far out of range: ignored
    EXPECT_FLOAT_EQ(music().getPosition(), 0.5001f);
    engine->stopBackgroundMusic();
    // A stopped player reports 0, not the place where it stopped.
    EXPECT_FLOAT_EQ(music().getPosition(), 0.0f);
}

TEST_F(AudioEngine, StopKeepsTheTrackAndStopWithReleaseFreesIt) {
    put("theme.wav", constant(10000, 0.5f));
    engine->playBackgroundMusic("theme.wav", true);
    // Passing false stops the sound but keeps the stream loaded, so it can be started again
    // without reading the file. Passing true further down also unloads it.
    engine->stopBackgroundMusic(false);
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_TRUE(music().isLoaded());
    EXPECT_EQ(soundingFrames(ear.listen(100)), 0);
    // Called on the player itself, because going through playBackgroundMusic would open the file
    // by name again.
    music().play();  // the kept stream plays again
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.5f);
    engine->stopBackgroundMusic(true);
    EXPECT_FALSE(music().isLoaded());
    EXPECT_EQ(soundingFrames(ear.listen(100)), 0);
}

TEST_F(AudioEngine, MissingEmptyAndUndecodableFilesLeaveThePlayerUnloaded) {
    dir.write("empty.wav", "");
    dir.write("junk.wav", "definitely not a sound file, only text");
    for (const char* name : {"missing.wav", "empty.wav", "junk.wav"}) {
        SCOPED_TRACE(name);
        engine->playBackgroundMusic(name, true);
        EXPECT_FALSE(music().isLoaded());
        EXPECT_FALSE(engine->isBackgroundMusicPlaying());
        // The id is the hash of the name and comes back even when loading failed, so a caller
        // cannot detect a bad file from it. What shows the failure is that no player is stored
        // under that id.
        const uint32_t id = engine->playEffect(name);
        EXPECT_EQ(id, _Hash(name));
        EXPECT_EQ(FmodAudioEngine::soundsBuffer.count(id), 0u);
        // These calls meet an id without a player and must leave the empty state as it is, with
        // the output still silent.
        engine->stopEffect(id);
        engine->pauseEffect(id);
        engine->unloadEffect(name);
        EXPECT_EQ(soundingFrames(ear.listen(100)), 0);
    }
    engine->playBackgroundMusic("junk.wav");
    // The bytes were read but could not be decoded, and the player keeps that result for the
    // caller to ask for.
    EXPECT_EQ(music().getCreateResult(), FMOD_ERR_FORMAT);
    // A null path leaves the current music alone.
    put("theme.wav", constant(10000, 0.5f));
    engine->playBackgroundMusic("theme.wav");
    engine->playBackgroundMusic(nullptr);
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
}

TEST_F(AudioEngine, MusicStaysInTheMasterGroupEffectsGoToSounds) {
    put("theme.wav", constant(20000, 0.5f));
    put("ping.wav", constant(20000, 0.25f));
    engine->playBackgroundMusic("theme.wav");
    engine->playEffect("ping.wav");
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.75f);
    // Mutes the group that holds the effects. The 0.25 drops out of the sum and the music's 0.5
    // stays, so the music is not in that group.
    FmodPlayer::FmodSetSoundVolume(0.0f);
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.5f);
    FmodPlayer::FmodSetSoundVolume(1.0f);
    // Reaches the music as well, unlike the group volume above.
    FmodPlayer::FmodStopAll();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    EXPECT_EQ(soundingFrames(ear.listen(100)), 0);
    FmodPlayer::FmodSetVolume(1.0f);
}

TEST_F(AudioEngine, UnloadEffectAndEndFreeThePlayers) {
    put("a.wav", constant(20000, 0.25f));
    put("b.wav", constant(20000, 0.25f));
    engine->preloadEffect("a.wav");
    engine->preloadEffect("b.wav");
    EXPECT_EQ(FmodAudioEngine::soundsBuffer.size(), 2u);
    engine->playEffect("a.wav");
    engine->playEffect("b.wav");
    // Ids ignore case, so this frees the player loaded as "a.wav" while it is sounding, and b's
    // 0.25 is what remains. The size going from 2 to 1 also shows that the plays used the
    // preloaded players and added none.
    engine->unloadEffect("A.WAV");  // the same id
    EXPECT_EQ(FmodAudioEngine::soundsBuffer.size(), 1u);
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.25f);
    FmodAudioEngine::end();
    EXPECT_TRUE(FmodAudioEngine::soundsBuffer.empty());
    EXPECT_EQ(soundingFrames(ear.listen(100)), 0);
}

TEST_F(AudioEngine, TheSystemStartsLazilyAndAgainAfterClose) {
    FmodPlayer::FmodClose();
    FmodPlayer::FmodUpdate();  // nothing loaded: does not start the system
    EXPECT_FALSE(FmodPlayer::bFmodInitialized);
    put("ping.wav", constant(1000, 0.25f));
    engine->playEffect("ping.wav");
    EXPECT_TRUE(FmodPlayer::bFmodInitialized);
    FMOD::System* first = FmodPlayer::sys;
    // Frees the players before their system closes. The play below therefore loads its file again
    // and, in doing so, starts the system once more.
    FmodAudioEngine::end();
    FmodPlayer::FmodClose();
    EXPECT_FALSE(FmodPlayer::bFmodInitialized);
    engine->playEffect("ping.wav");
    EXPECT_TRUE(FmodPlayer::bFmodInitialized);
    EXPECT_EQ(FmodPlayer::sys, first);  // the same system, initialised again
    FmodPlayer::FmodUpdate();
    EXPECT_FLOAT_EQ(right(ear.listen(1)), 0.25f);
}

TEST_F(AudioEngine, SoundsComeThroughTheFileReadHookLikePlainFiles) {
    const std::string bytes = encode(constant(20000, 0.5f), SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    std::vector<std::string> asked;
    // The hook captures `bytes` and `asked` by reference, so it must not outlive this test body. A
    // null return means that it does not serve the name.
    files.setFileReadHook([&](const std::string& name, const char*, size_t* size) -> unsigned char* {
        asked.push_back(name);
        // A substring match, so a name with a folder in front is accepted too.
        if (name.find("packed/theme.ogg") == std::string::npos) return nullptr;
        // The buffer holds one byte more than the reported size, set to zero. The hook keeps no
        // pointer to it, so ownership passes to the caller with the return.
        auto* buf = new unsigned char[bytes.size() + 1];
        std::memcpy(buf, bytes.data(), bytes.size());
        buf[bytes.size()] = 0;
        *size = bytes.size();
        return buf;
    });
    engine->playBackgroundMusic("packed/theme.ogg");
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    // Vorbis is lossy, hence the tolerance, and frame 10000 lies in the middle of the sound, away
    // from its edges.
    EXPECT_NEAR(right(ear.listen(20000), 10000), 0.5f, 0.02f);  // decoded from the hook's bytes
    EXPECT_FALSE(asked.empty());
    // Removed here because the locals it refers to are gone by the time TearDown runs.
    files.setFileReadHook(nullptr);
}

// The application in the background: every sound stops where it is and
// goes on when it returns; music the script had paused stays paused.
TEST_F(AudioEngine, BackgroundPausesEverythingAndKeepsWhatTheScriptPaused) {
    put("theme.wav", constant(20000, 0.5f));
    put("hit.wav", constant(20000, 0.25f));
    pauseAudio();  // before the system exists: nothing to do, nothing started
    EXPECT_FALSE(FmodPlayer::bFmodInitialized);
    engine->playBackgroundMusic("theme.wav");
    engine->playEffect("hit.wav");
    // Uses 1000 of the 20000 frames of both sounds, which gives the 19000 expected after the
    // return.
    EXPECT_GT(soundingFrames(ear.listen(1000)), 0);
    pauseAudio();
    EXPECT_EQ(soundingFrames(ear.listen(3000)), 0) << "silent in the background";
    resumeAudio();
    // 19000 frames of each were left, and both sound together again.
    const std::vector<float> after = ear.listen(30000);
    EXPECT_FLOAT_EQ(right(after), 0.75f);
    EXPECT_EQ(soundingFrames(after), 19000);

    engine->playBackgroundMusic("theme.wav");
    // The music now carries the script's pause beneath the background pause. Lifting the second
    // must not lift the first.
    engine->pauseBackgroundMusic();
    pauseAudio();
    resumeAudio();
    EXPECT_EQ(soundingFrames(ear.listen(3000)), 0) << "the script's pause outlasts the background";
}
