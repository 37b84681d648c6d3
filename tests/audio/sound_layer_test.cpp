// The sound library layer heard through its WAV-file output: decoding from
// memory, levels, pan, groups, resampling, loops, pause, positions, the
// channel limit, streams, handles that outlive their play, and bad input.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "AudioTestSupport.h"
#include "fmodex/fmod.hpp"
#include "support/TestSupport.h"

using namespace audio_test;

// Works on the library directly, without the engine's players. `ear` is built before SetUp runs,
// so init opens its output, and frames are mixed only on listen or advance. Settings made right
// after a play therefore apply from its first frame.
class SoundLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
        ASSERT_EQ(sys->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    }
    // Sounds are released while their system still exists. `kept` is a member and is freed after
    // this, so the bytes that streams read outlast the streams.
    void TearDown() override {
        for (FMOD::Sound* s : made) s->release();
        sys->release();
    }
    // Keeps the bytes alive as long as the test: streams read them in place.
    FMOD::Sound* make(const std::string& bytes, FMOD_MODE mode, FMOD_RESULT* result = nullptr) {
        // Each string sits behind its own pointer, so its bytes keep their address when the vector
        // grows. Short strings store their text inside the object and would otherwise move with
        // it.
        kept.push_back(std::make_unique<std::string>(bytes));
        FMOD_CREATESOUNDEXINFO info;
        std::memset(&info, 0, sizeof info);
        // Tells the library how large the structure is, and so which fields it may read. The rest
        // stays zero from the memset.
        info.cbsize = sizeof info;
        info.length = static_cast<unsigned>(kept.back()->size());
        FMOD::Sound* s = nullptr;
        // With FMOD_OPENMEMORY the first argument is the data itself and not a file name, and its
        // size comes from `info.length`.
        FMOD_RESULT r = sys->createSound(kept.back()->data(), FMOD_OPENMEMORY | mode, &info, &s);
        if (result) *result = r;
        // Registers successful sounds for release in TearDown. A test that releases one itself
        // must take it out of `made`, or it would be released twice. After a failure the caller
        // gets a null pointer.
        if (r == FMOD_OK) made.push_back(s);
        return s;
    }
    FMOD::Sound* wav(const Pcm& pcm, FMOD_MODE mode = FMOD_CREATESAMPLE) {
        return make(encode(pcm, SF_FORMAT_WAV | SF_FORMAT_FLOAT), mode);
    }
    // Returns the handle of the new play. The handle stands for this play and stops working when
    // the play ends, even if its voice is used again.
    FMOD::Channel* play(FMOD::Sound* s, bool paused = false) {
        FMOD::Channel* c = nullptr;
        EXPECT_EQ(sys->playSound(FMOD_CHANNEL_FREE, s, paused, &c), FMOD_OK);
        return c;
    }
    // A handle whose play has ended gives an error instead of a plain false, so an error counts as
    // not playing.
    static bool playing(FMOD::Channel* c) {
        bool p = false;
        return c->isPlaying(&p) == FMOD_OK && p;
    }
    // Expects a handle that is still valid, since asking for the position of an ended play fails
    // the test.
    static unsigned position(FMOD::Channel* c) {
        unsigned p = 0;
        EXPECT_EQ(c->getPosition(&p, FMOD_TIMEUNIT_PCM), FMOD_OK);
        return p;
    }

    varn_test::ScratchDir dir;
    Listener ear{dir.file("mix.wav")};
    FMOD::System* sys = nullptr;
    std::vector<std::unique_ptr<std::string>> kept;
    std::vector<FMOD::Sound*> made;
};

TEST_F(SoundLayer, EveryFormatOpensFromMemoryAsSampleAndStream) {
    // 441 Hz at 44100 frames per second is 100 frames per period. A sine of amplitude 0.5 has a
    // mean square of 0.5 * 0.5 / 2 = 0.125, which the level check below uses.
    const Pcm tone = sine(22050, 441.0f, 0.5f);
    struct Case {
        const char* name;
        int format;
        bool lossless;
    } cases[] = {
        {"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},
        {"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, true},
        {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, true},
        {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false},
        {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(canEncode(c.format)) << "libsndfile here cannot write " << c.name;
        const std::string bytes = encode(tone, c.format);
        ASSERT_FALSE(bytes.empty());
        FMOD::Sound* sample = make(bytes, FMOD_CREATESAMPLE);
        FMOD::Sound* stream = make(bytes, FMOD_CREATESTREAM);
        ASSERT_TRUE(sample && stream);
        unsigned length = 0;
        ASSERT_EQ(sample->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
        // Lossless formats keep the frame count. The lossy ones may add or drop frames at the
        // edges, so they get a margin of 2500.
        if (c.lossless) EXPECT_EQ(length, 22050u);
        else EXPECT_NEAR(static_cast<double>(length), 22050.0, 2500.0);

        // Heard one after the other, sample and stream sound the same.
        FMOD::Channel* a = play(sample);
        // The 2048 extra frames carry the block past the end, so the sample has finished and does
        // not mix into the stream's turn.
        std::vector<float> fromSample = ear.listen(length + 2048);
        EXPECT_FALSE(playing(a));
        FMOD::Channel* b = play(stream);
        std::vector<float> fromStream = ear.listen(length + 2048);
        EXPECT_FALSE(playing(b));
        // The block holds more frames than the tone, and the silent rest lowers the mean, so 0.125
        // is scaled by the share of 22050 frames in it.
        EXPECT_NEAR(meanSquare(fromSample, 0), 0.125f * 22050 / (length + 2048), 0.02f);
        ASSERT_EQ(fromSample.size(), fromStream.size());
        float worst = 0;
        // Finds the largest difference at a single sample, which an average over the block would
        // hide.
        for (size_t i = 0; i < fromSample.size(); ++i) worst = std::max(worst, std::fabs(fromSample[i] - fromStream[i]));
        EXPECT_LT(worst, 1e-6f);
        if (c.lossless) {
            // Same rate, centred: the frames come out as they went in.
            for (int64_t i = 0; i < 1000; ++i) ASSERT_NEAR(fromSample[size_t(2 * i)], tone.samples[size_t(i)], 1e-4f);
        }
    }
}

TEST_F(SoundLayer, VolumePanAndGroupVolumesScaleTheMix) {
    FMOD::Sound* s = wav(constant(20000, 0.5f));
    FMOD::ChannelGroup* master = nullptr;
    FMOD::ChannelGroup* sounds = nullptr;
    ASSERT_EQ(sys->getMasterChannelGroup(&master), FMOD_OK);
    ASSERT_EQ(sys->createChannelGroup("sounds", &sounds), FMOD_OK);
    struct Case {
        // The level on a side is 0.5 times the channel's volume, its pan share, the volume of its
        // group if `inSounds` is set, and the master volume. Channel, group and master at 1, 0.5
        // and 0.5 give 0.125.
        float volume, pan, groupVolume, masterVolume;
        bool inSounds;
        float left, right;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, 1.0f, false, 0.5f, 0.5f},
        {0.5f, 0.0f, 1.0f, 1.0f, false, 0.25f, 0.25f},
        {1.0f, -1.0f, 1.0f, 1.0f, false, 0.5f, 0.0f},
        {1.0f, 1.0f, 1.0f, 1.0f, false, 0.0f, 0.5f},
        {1.0f, 0.5f, 1.0f, 1.0f, false, 0.25f, 0.5f},    // half right: the left side halves
        {0.5f, 0.0f, 0.5f, 1.0f, true, 0.125f, 0.125f},  // channel x group
        {1.0f, 0.0f, 0.5f, 0.5f, true, 0.125f, 0.125f},  // the master scales its children too
        {1.0f, 0.0f, 0.0f, 1.0f, false, 0.5f, 0.5f},     // "sounds" at 0 leaves master channels alone
        {2.0f, 0.0f, 1.0f, 1.0f, false, 0.5f, 0.5f},     // volume is capped at 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volume << " " << c.pan << " " << c.groupVolume << " " << c.masterVolume);
        sounds->setVolume(c.groupVolume);
        master->setVolume(c.masterVolume);
        FMOD::Channel* ch = play(s);
        // Set after the play has begun but before a frame is mixed, so frame 0 already has the
        // final level.
        ch->setVolume(c.volume);
        ch->setPan(c.pan);
        if (c.inSounds) ch->setChannelGroup(sounds);
        std::vector<float> heard = ear.listen(1024);
        EXPECT_FLOAT_EQ(heard[0], c.left);
        EXPECT_FLOAT_EQ(heard[1], c.right);
        // Element 2046 is the left sample of frame 1023, the last one, so the level holds through
        // the whole block.
        EXPECT_FLOAT_EQ(heard[2046], c.left);
        // Without the stop, this play would add to the levels of the next case.
        ch->stop();
    }
    // The last row leaves both at 1 already. Setting them again keeps the sums below right if rows
    // are added to the table.
    sounds->setVolume(1.0f);
    master->setVolume(1.0f);

    // Two channels add up; stopping a group stops its channels only.
    FMOD::Channel* music = play(s);
    FMOD::Channel* effect = play(s);
    effect->setChannelGroup(sounds);
    music->setVolume(0.5f);
    effect->setVolume(0.5f);
    // Each channel gives 0.5 * 0.5 = 0.25 on each side.
    EXPECT_FLOAT_EQ(ear.listen(16)[0], 0.5f);
    sounds->stop();
    EXPECT_TRUE(playing(music));
    EXPECT_FALSE(playing(effect));
    // The music was not moved to another group, so it belongs to the master and stops with it.
    master->stop();
    EXPECT_FALSE(playing(music));
    EXPECT_EQ(soundingFrames(ear.listen(512)), 0);
}

TEST_F(SoundLayer, FrequencyResamplesAndChangesTheDuration) {
    FMOD::Sound* s = wav(constant(8820, 0.5f));
    FMOD::Channel* ch = play(s);
    float freq = 0;
    ASSERT_EQ(ch->getFrequency(&freq), FMOD_OK);
    EXPECT_FLOAT_EQ(freq, 44100.0f);
    ch->setFrequency(freq * 2);
    // At twice the rate, the 8820 frames are used up in 4410 output frames. At half the rate,
    // below, they last 17640.
    EXPECT_EQ(soundingFrames(ear.listen(20000)), 4410);

    ch = play(s);
    ch->setFrequency(freq / 2);
    EXPECT_EQ(soundingFrames(ear.listen(20000)), 17640);

    // A sound at half the output rate starts at its own rate and lasts its
    // real duration; a ramp comes out interpolated between its frames.
    FMOD::Sound* slow = wav(ramp(1000, 1000, 22050));
    ch = play(slow);
    ASSERT_EQ(ch->getFrequency(&freq), FMOD_OK);
    EXPECT_FLOAT_EQ(freq, 22050.0f);
    std::vector<float> heard = ear.listen(4000);
    // The ramp begins at 0, which does not count as sounding, and the last interpolated frame may
    // fall either way, so two frames are allowed.
    EXPECT_NEAR(static_cast<double>(soundingFrames(heard)), 2000.0, 2.0);
    // Output frame 201 falls on source position 100.5, and the value is the mean of 0.100 and
    // 0.101.
    EXPECT_NEAR(heard[2 * 201], (100.5f / 1000.0f), 1e-5f);  // halfway between frames 100 and 101
}

TEST_F(SoundLayer, LoopingRepeatsUntilTurnedOffAndThenEndsThePass) {
    FMOD::Sound* s = wav(ramp(1000, 1000));
    FMOD::Channel* ch = play(s);
    ch->setMode(FMOD_LOOP_NORMAL);
    ear.advance(5300);
    EXPECT_TRUE(playing(ch));
    // 5300 frames are five full passes of 1000 and 300 frames of the sixth.
    EXPECT_EQ(position(ch), 300u);
    // Turning the loop off does not cut the sound: the pass under way goes on from frame 300 to
    // 999, which is 700 more frames.
    ch->setMode(FMOD_LOOP_OFF);
    std::vector<float> heard = ear.listen(2000);
    EXPECT_FALSE(playing(ch));
    EXPECT_FLOAT_EQ(heard[0], 0.3f);
    EXPECT_FLOAT_EQ(heard[2 * 699], 0.999f);
    EXPECT_FLOAT_EQ(heard[2 * 700], 0.0f);
    // Element 1400 is the left sample of frame 700, so this covers the rest of the block after the
    // last pass.
    EXPECT_EQ(soundingFrames(std::vector<float>(heard.begin() + 1400, heard.end())), 0);

    // Without loop it plays once; a stream loops the same way as a sample.
    ch = play(s);
    ear.advance(1500);
    EXPECT_FALSE(playing(ch));
    FMOD::Sound* st = make(encode(ramp(1000, 1000), SF_FORMAT_WAV | SF_FORMAT_FLOAT), FMOD_CREATESTREAM);
    ch = play(st);
    ch->setMode(FMOD_LOOP_NORMAL);
    heard = ear.listen(10250);
    EXPECT_TRUE(playing(ch));
    // Frame 10249 is frame 249 of the eleventh pass. An extra or missing frame at one of the ten
    // joins would shift this value.
    EXPECT_FLOAT_EQ(heard[2 * 10249], 0.249f);
    EXPECT_EQ(position(ch), 250u);
}

TEST_F(SoundLayer, PauseStopsTimeAndSilence) {
    FMOD::Sound* s = wav(constant(10000, 0.5f));
    // Started paused, so not one frame gets out before the test allows it.
    FMOD::Channel* ch = play(s, true);
    EXPECT_EQ(soundingFrames(ear.listen(3000)), 0);
    EXPECT_EQ(position(ch), 0u);
    EXPECT_TRUE(playing(ch));  // paused still counts as playing
    ch->setPaused(false);
    ear.advance(2000);
    EXPECT_EQ(position(ch), 2000u);
    ch->setPaused(true);
    // Five times the sound's length: if time ran during a pause, the play would have ended here.
    ear.advance(50000);
    EXPECT_EQ(position(ch), 2000u);
    ch->setPaused(false);
    // 2000 of the 10000 frames were heard before the second pause, which leaves 8000.
    EXPECT_EQ(soundingFrames(ear.listen(20000)), 8000);
}

TEST_F(SoundLayer, PositionsAreInPcmSamplesOfTheSound) {
    FMOD::Sound* s = wav(ramp(10000, 10000));
    FMOD::Channel* ch = play(s);
    ear.advance(1234);
    EXPECT_EQ(position(ch), 1234u);
    ASSERT_EQ(ch->setPosition(5000, FMOD_TIMEUNIT_PCM), FMOD_OK);
    // Frame 5000 of the ramp is 0.5, and hearing it moves the position on to 5001.
    EXPECT_FLOAT_EQ(ear.listen(1)[0], 0.5f);
    unsigned ms = 0;
    ch->getPosition(&ms, FMOD_TIMEUNIT_MS);
    // Milliseconds are rounded down: 5001000 / 44100 is 113.4 and gives 113.
    EXPECT_EQ(ms, 5001u * 1000 / 44100);
    // The length itself is already out of range, as the last valid frame is 9999. The refused call
    // leaves the position at 5001.
    EXPECT_EQ(ch->setPosition(10000, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_POSITION);
    EXPECT_EQ(position(ch), 5001u);
    unsigned length = 0;
    s->getLength(&length, FMOD_TIMEUNIT_MS);
    EXPECT_EQ(length, 10000u * 1000 / 44100);

    // At double frequency positions still count the sound's own samples.
    ch->setFrequency(88200.0f);
    ear.advance(1000);
    // 1000 output frames at double rate move 2000 frames through the sound, from 5001 to 7001.
    EXPECT_EQ(position(ch), 7001u);

    // Streams seek too.
    ch->stop();
    // Neighbouring frames differ by 0.00001, which is less than one 16-bit step of about 0.00003,
    // so the file is written with 24 bits.
    FMOD::Sound* st = make(encode(ramp(100000, 100000), SF_FORMAT_FLAC | SF_FORMAT_PCM_24), FMOD_CREATESTREAM);
    ch = play(st);
    ear.advance(100);
    ASSERT_EQ(ch->setPosition(75000, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_NEAR(ear.listen(1)[0], 0.75f, 1e-5f);
}

TEST_F(SoundLayer, ThirtyTwoChannelsAtMostTheOldestGivesWay) {
    FMOD::Sound* s = wav(constant(50000, 0.01f));
    std::vector<FMOD::Channel*> channels;
    // One play more than the 32 channels given to init. The ten frames in between give the plays
    // different ages, so it is clear which one is the oldest.
    for (int i = 0; i < 33; ++i) {
        channels.push_back(play(s));
        ear.advance(10);
    }
    EXPECT_FALSE(playing(channels[0]));
    // The first play's voice now belongs to the last one. The call fails instead of muting the
    // newcomer.
    EXPECT_EQ(channels[0]->setVolume(0.0f), FMOD_ERR_INVALID_HANDLE);
    for (int i = 1; i < 33; ++i) EXPECT_TRUE(playing(channels[size_t(i)])) << i;
    // 32 plays of 0.01 add up to 0.32. With all 33 it would be 0.33, outside the tolerance.
    EXPECT_NEAR(ear.listen(1)[0], 0.32f, 1e-5f);
    // The stale handle names no channel: stopping through it stops nothing.
    EXPECT_EQ(channels[0]->stop(), FMOD_ERR_INVALID_HANDLE);
    // The same sum as before, so the failed stop has not silenced the play that took over the
    // voice.
    EXPECT_NEAR(ear.listen(1)[0], 0.32f, 1e-5f);
}

TEST_F(SoundLayer, ChannelsPlayingCountsThePlaysUntilTheyEnd) {
    auto playingNow = [&] {
        // Starts at -1, so a call that wrote nothing could not pass for a count of 0.
        int n = -1;
        EXPECT_EQ(sys->getChannelsPlaying(&n), FMOD_OK);
        return n;
    };
    FMOD::Sound* shortOne = wav(constant(100, 0.5f));
    FMOD::Sound* longOne = wav(constant(50000, 0.5f));
    EXPECT_EQ(playingNow(), 0);
    play(shortOne);
    FMOD::Channel* held = play(longOne, true);  // paused: still holds its channel
    play(longOne);
    EXPECT_EQ(playingNow(), 3);
    // The short sound has 100 frames, so it is over after 200, while the paused one keeps its
    // channel without moving.
    ear.advance(200);  // the short one ends
    EXPECT_EQ(playingNow(), 2);
    held->stop();
    EXPECT_EQ(playingNow(), 1);
    EXPECT_EQ(sys->getChannelsPlaying(nullptr), FMOD_ERR_INVALID_PARAM);
}

TEST_F(SoundLayer, HandlesOfEndedPlaysFailAndTouchNothing) {
    FMOD::Sound* s = wav(constant(100, 0.5f));
    FMOD::Channel* old = play(s);
    ear.advance(200);
    // Starts as true, so the false checked below must come from the call, which writes it even
    // though it returns an error.
    bool isPlaying = true;
    EXPECT_EQ(old->isPlaying(&isPlaying), FMOD_ERR_INVALID_HANDLE);
    EXPECT_FALSE(isPlaying);
    FMOD::Channel* fresh = play(s);  // most likely the same voice
    // The handle differs from the old one even if the voice is the same, which is how the library
    // tells the ended play from the new one.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(old->stop(), FMOD_ERR_INVALID_HANDLE);
    EXPECT_EQ(old->setPaused(true), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(playing(fresh));
    // The full 100 frames are heard, so neither the stop nor the pause sent through the old handle
    // reached the new play.
    EXPECT_EQ(soundingFrames(ear.listen(200)), 100);
    // Releasing a sound stops its channels.
    fresh = play(s);
    s->release();
    // Already released, so it is taken out of the list that TearDown releases.
    made.erase(std::find(made.begin(), made.end(), s));
    EXPECT_FALSE(playing(fresh));
}

TEST_F(SoundLayer, AStreamPlaysOnOneChannelAtATimeAndASampleOnMany) {
    const std::string bytes = encode(constant(20000, 0.25f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    FMOD::Sound* st = make(bytes, FMOD_CREATESTREAM);
    FMOD::Sound* sa = make(bytes, FMOD_CREATESAMPLE);
    FMOD::Channel* a = play(st);
    ear.advance(100);
    // The stream has a single reading position, so the second play takes it over: the first play
    // ends and the new one starts at frame 0.
    FMOD::Channel* b = play(st);
    EXPECT_FALSE(playing(a));
    EXPECT_TRUE(playing(b));
    EXPECT_EQ(position(b), 0u);
    b->stop();
    play(sa);
    play(sa);
    // Both plays of the sample run together, 0.25 + 0.25, because its decoded frames can be read
    // from two places at once.
    EXPECT_FLOAT_EQ(ear.listen(1)[0], 0.5f);
}

TEST_F(SoundLayer, BadInputIsRefusedWithAResult) {
    // Holds the result of the latest `make`, so a null sound can be checked together with its
    // reason.
    FMOD_RESULT r = FMOD_OK;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "this is not a sound at all, just some words"},
        {"riff header only", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)},
        {"truncated flac", encode(constant(1000, 0.1f), SF_FORMAT_FLAC | SF_FORMAT_PCM_16).substr(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make(c.bytes, FMOD_CREATESAMPLE, &r), nullptr);
        EXPECT_EQ(r, FMOD_ERR_FORMAT);
        EXPECT_EQ(make(c.bytes, FMOD_CREATESTREAM, &r), nullptr);
        EXPECT_EQ(r, FMOD_ERR_FORMAT);
    }
    const std::string good = encode(constant(100, 0.1f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof info);
    FMOD::Sound* s = nullptr;
    // Four bytes cover just the size field itself, so the length lies outside what the structure
    // claims to hold, even though it is set.
    info.cbsize = 4;  // too short to hold the length
    info.length = static_cast<unsigned>(good.size());
    EXPECT_EQ(sys->createSound(good.data(), FMOD_OPENMEMORY, &info, &s), FMOD_ERR_INVALID_PARAM);
    info.cbsize = 136;
    // The data is good and the structure is large enough now, but the library has no other way to
    // know how many bytes it may read.
    info.length = 0;
    EXPECT_EQ(sys->createSound(good.data(), FMOD_OPENMEMORY, &info, &s), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(sys->createSound(good.data(), FMOD_OPENMEMORY, nullptr, &s), FMOD_ERR_INVALID_PARAM);
    info.length = static_cast<unsigned>(good.size());
    // The two modes contradict each other, and the library refuses them instead of choosing one.
    EXPECT_EQ(sys->createSound(good.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_CREATESTREAM, &info, &s),
              FMOD_ERR_INVALID_PARAM);
    // None of the refused calls wrote to the caller's pointer.
    EXPECT_EQ(s, nullptr);
    FMOD::Channel* ch = nullptr;
    EXPECT_EQ(sys->playSound(FMOD_CHANNEL_FREE, nullptr, false, &ch), FMOD_ERR_INVALID_PARAM);
    // An empty but valid file gives an empty sound that ends at once.
    FMOD::Sound* empty = make(encode(constant(0, 0.0f), SF_FORMAT_WAV | SF_FORMAT_PCM_16), FMOD_CREATESAMPLE);
    ASSERT_NE(empty, nullptr);
    // Playing an empty sound succeeds. The play is over within the first ten frames mixed, since
    // it has none to give.
    ch = play(empty);
    ear.advance(10);
    EXPECT_FALSE(playing(ch));
}

TEST_F(SoundLayer, CloseStopsChannelsKeepsSoundsAndInitOpensAgain) {
    FMOD::Sound* s = wav(constant(1000, 0.5f));
    FMOD::Channel* ch = play(s);
    EXPECT_EQ(sys->close(), FMOD_OK);
    // Closing ends the play but keeps the sound, which is played again below without being loaded
    // a second time.
    EXPECT_FALSE(playing(ch));
    // Between close and the next init, plays and updates are refused with their own result, which
    // differs from the one for a bad handle.
    EXPECT_EQ(sys->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_ERR_UNINITIALIZED);
    EXPECT_EQ(sys->update(), FMOD_ERR_UNINITIALIZED);
    ASSERT_EQ(sys->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    // A second init without a close is refused, and the running system carries on, as the play
    // below shows.
    EXPECT_EQ(sys->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_INITIALIZED);
    ch = play(s);
    EXPECT_EQ(soundingFrames(ear.listen(2000)), 1000);
}

// Without a device the null output keeps real time: sounds advance and end.
TEST(SoundLayerNullOutput, KeepsTimeHeadless) {
    // There is no listener in this test: this output advances by the clock, so the checks wait in
    // real time and do not count exact frames.
    fmodex::setOutputFactory([] { return std::make_unique<fmodex::NullOutput>(fmodex::Pacing::RealTime); });
    FMOD::System* sys = nullptr;
    ASSERT_EQ(FMOD_System_Create(&sys), FMOD_OK);
    ASSERT_EQ(sys->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    const std::string bytes = encode(constant(2205, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);  // 50 ms
    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbsize = sizeof info;
    info.length = static_cast<unsigned>(bytes.size());
    FMOD::Sound* s = nullptr;
    ASSERT_EQ(sys->createSound(bytes.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &info, &s), FMOD_OK);
    FMOD::Channel* ch = nullptr;
    ASSERT_EQ(sys->playSound(FMOD_CHANNEL_FREE, s, false, &ch), FMOD_OK);
    bool isPlaying = true;
    // A limit of five seconds for a sound of 50 ms, so an output that does not advance fails the
    // test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // When the play ends, the handle becomes invalid and the call returns an error, but it still
    // writes false. The check after the loop relies on that.
    while (ch->isPlaying(&isPlaying) == FMOD_OK && isPlaying && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(isPlaying);
    // A long sound moves forward while the test waits, and not while paused.
    FMOD::Sound* longer = nullptr;
    // 441000 frames are ten seconds, so the sound cannot end during the short waits below.
    const std::string tenSeconds = encode(constant(441000, 0.1f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    info.length = static_cast<unsigned>(tenSeconds.size());
    ASSERT_EQ(sys->createSound(tenSeconds.data(), FMOD_OPENMEMORY | FMOD_CREATESTREAM, &info, &longer), FMOD_OK);
    ASSERT_EQ(sys->playSound(FMOD_CHANNEL_FREE, longer, false, &ch), FMOD_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    unsigned p1 = 0, p2 = 0;
    ch->getPosition(&p1, FMOD_TIMEUNIT_PCM);
    EXPECT_GT(p1, 0u);
    ch->setPaused(true);
    // Gives a block that was being mixed when the pause arrived time to finish, so that both
    // positions are read at rest and can be compared exactly.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ch->getPosition(&p1, FMOD_TIMEUNIT_PCM);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ch->getPosition(&p2, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(p1, p2);
    // Released while the encoded bytes are still in scope, as the stream reads from them, and
    // before the system goes.
    s->release();
    longer->release();
    sys->release();
    // A null factory brings the default output back for the tests that follow.
    fmodex::setOutputFactory(nullptr);
}

namespace {
// Plays 50 ms through the configured output and waits for it to end.
bool playsToTheEnd() {
    FMOD::System* sys = nullptr;
    if (FMOD_System_Create(&sys) != FMOD_OK) return false;
    bool ended = false;
    // If init fails, the system is still released below and `ended` stays false.
    if (sys->init(32, FMOD_INIT_NORMAL, nullptr) == FMOD_OK) {
        const std::string bytes = encode(constant(2205, 0.5f), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        FMOD_CREATESOUNDEXINFO info;
        std::memset(&info, 0, sizeof info);
        info.cbsize = sizeof info;
        info.length = static_cast<unsigned>(bytes.size());
        FMOD::Sound* s = nullptr;
        FMOD::Channel* ch = nullptr;
        if (sys->createSound(bytes.data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &info, &s) == FMOD_OK &&
            sys->playSound(FMOD_CHANNEL_FREE, s, false, &ch) == FMOD_OK) {
            bool isPlaying = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (ch->isPlaying(&isPlaying) == FMOD_OK && isPlaying && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // A loop that stopped at the deadline leaves `isPlaying` true, which makes this false.
            ended = !isPlaying;
            s->release();
        }
    }
    sys->release();
    return ended;
}
}  // namespace

// The device output, driven by SDL's dummy driver (no sound device needed).
TEST(SoundLayerDefaultOutput, SdlBackendMixesThroughItsCallback) {
    // SDL looks this variable up when it opens its audio, so it must be set before init. The final
    // 1 replaces a value already present.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Asks for the SDL output directly. The default one could fall back to the null output and
    // pass without SDL having mixed a frame.
    fmodex::setOutputFactory([] { return fmodex::createSdlOutput(); });
    EXPECT_TRUE(playsToTheEnd());
    fmodex::setOutputFactory(nullptr);
    // The environment belongs to the whole process, so the driver choice is removed for later
    // tests.
    unsetenv("SDL_AUDIODRIVER");
}

// When no device opens, the default output falls back to the null one.
TEST(SoundLayerDefaultOutput, FallsBackToTheNullOutputWithoutADevice) {
    // No driver has this name, so SDL cannot open a device.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    fmodex::setOutputFactory(nullptr);
    // Opening is not enough here: the fallback must also keep time, or the sound would not end
    // before the deadline.
    EXPECT_TRUE(playsToTheEnd());
    unsetenv("SDL_AUDIODRIVER");
}
