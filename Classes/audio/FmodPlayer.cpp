/*
 * Wraps one FMOD sound and its latest channel over a sound system shared by all players. Loading
 * starts the system if needed, reads the whole file into memory and creates a stream or a sample
 * from it. Settings are stored in the player and also sent to the channel if it is playing; play()
 * applies the stored ones to each new channel. The calls that act on a sound do nothing until a
 * load has succeeded.
 */
#include "audio/FmodPlayer.h"

#include <cstring>

#include "engine/platform/FileUtils.h"

FMOD::System* FmodPlayer::sys = nullptr;
bool FmodPlayer::bFmodInitialized = false;
FMOD::ChannelGroup* FmodPlayer::stream_channelGroup = nullptr;
FMOD::ChannelGroup* FmodPlayer::sound_channelGroup = nullptr;

namespace {
constexpr FMOD_MODE kStreamMode = FMOD_OPENMEMORY | FMOD_CREATESTREAM | FMOD_HARDWARE;  // 0x8A0
constexpr FMOD_MODE kSampleMode = FMOD_OPENMEMORY | FMOD_CREATESAMPLE | FMOD_HARDWARE;  // 0x920
constexpr int kChannels = 32;
}  // namespace

FmodPlayer::~FmodPlayer() { unloadSound(); }

void FmodPlayer::FmodInitialize() {
    if (bFmodInitialized) return;
    // One system for the process: after a close it is initialised again
    // rather than replaced, so no closed system is left behind.
    if (!sys) FMOD_System_Create(&sys);
    if (!sys) return;
    // The flag stays false on failure, so callers that check it back out and the next call tries
    // init again.
    if (sys->init(kChannels, FMOD_INIT_NORMAL, nullptr) != FMOD_OK) return;
    sys->getMasterChannelGroup(&stream_channelGroup);
    sys->createChannelGroup("sounds", &sound_channelGroup);
    bFmodInitialized = true;
}

void FmodPlayer::FmodUpdate() {
    if (bFmodInitialized) sys->update();
}

void FmodPlayer::FmodClose() {
    if (!bFmodInitialized) return;
    sys->close();
    // `sys` is kept on purpose: FmodInitialize sees the cleared flag and initialises the same
    // object again.
    bFmodInitialized = false;
}

void FmodPlayer::FmodStopAll() {
    FmodInitialize();
    if (!bFmodInitialized) return;
    stream_channelGroup->stop();
    sound_channelGroup->stop();
}

void FmodPlayer::FmodSetVolume(float volume) {
    FmodInitialize();
    if (!bFmodInitialized) return;
    stream_channelGroup->setVolume(volume);
    sound_channelGroup->setVolume(volume);
}

void FmodPlayer::FmodSetStreamVolume(float volume) {
    FmodInitialize();
    if (bFmodInitialized) stream_channelGroup->setVolume(volume);
}

void FmodPlayer::FmodSetSoundVolume(float volume) {
    FmodInitialize();
    if (bFmodInitialized) sound_channelGroup->setVolume(volume);
}

void FmodPlayer::loadSound(const char* path, bool isStream) {
    // Every load resets this, so setMultiPlay has to be called after loadSound.
    multiPlay = false;
    FmodInitialize();
    // Comes before the read, since unloading frees the old bytes through `fileData`, which the
    // read overwrites.
    unloadSound();
    if (!bFmodInitialized || !path) return;

    size_t size = 0;
    fileData = engine::FileUtils::instance().getFileData(path, "rb", &size);
    if (size == 0 || !fileData) {
        delete[] fileData;  // an empty read may still hand back a buffer
        fileData = nullptr;
        return;
    }

    FMOD_CREATESOUNDEXINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbsize = 136;
    // With FMOD_OPENMEMORY the first argument of createSound is a pointer to the data rather than
    // a file name, so the length has to be given here.
    info.length = static_cast<unsigned>(size);
    FMOD_RESULT result = sys->createSound(reinterpret_cast<const char*>(fileData),
                                          isStream ? kStreamMode : kSampleMode, &info, &sound);
    if (!isStream) {
        // A sample holds its own decoded copy.
        delete[] fileData;
        fileData = nullptr;
    }
    createResult = result;
    if (result != FMOD_OK) {
        loaded = false;
        sound = nullptr;
        // For a sample the pointer is already null and delete[] does nothing; for a stream this
        // frees the bytes.
        delete[] fileData;
        fileData = nullptr;
        return;
    }
    loaded = true;
    unsigned int length = 0;
    sound->getLength(&length, FMOD_TIMEUNIT_PCM);
    lengthPcm = length;
    this->isStream = isStream;
}

void FmodPlayer::unloadSound() {
    if (!loaded) return;
    stop();
    // The sound goes before the bytes it was opened on.
    sound->release();
    sound = nullptr;
    delete[] fileData;
    fileData = nullptr;
    loaded = false;
}

void FmodPlayer::play() {
    if (!loaded) return;
    // The previous channel keeps running only when multiPlay is set and loop is off. Effects can
    // then overlap, but currentChannel follows just the newest one, so stop() and the setters no
    // longer reach the older ones.
    if (currentChannel) {
        if (loop) currentChannel->stop();
        if (!multiPlay) currentChannel->stop();
    }
    FMOD::Channel* channel = nullptr;
    if (sys->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel) != FMOD_OK) return;
    currentChannel = channel;
    channel->setPaused(false);
    // Read before the speed is applied, so `frequency` holds the sound's own rate: 44100 at speed
    // 1.5 plays at 66150.
    channel->getFrequency(&frequency);
    channel->setVolume(volume);
    channel->setPan(pan);
    channel->setFrequency(frequency * speed);
    channel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    // Streams stay in the master group, where FMOD puts new channels.
    if (!isStream) channel->setChannelGroup(sound_channelGroup);
    sys->update();
}

void FmodPlayer::stop() {
    if (currentChannel) currentChannel->stop();
}

bool FmodPlayer::getIsPlaying() {
    if (!loaded || !currentChannel) return false;
    bool playing = false;
    // A handle whose channel has ended or been reused gives an error here, which counts as not
    // playing. The setters rely on this check before they use the channel.
    if (currentChannel->isPlaying(&playing) != FMOD_OK) return false;
    return playing;
}

void FmodPlayer::setVolume(float volume) {
    if (getIsPlaying()) currentChannel->setVolume(volume);
    this->volume = volume;
}

void FmodPlayer::setPan(float pan) {
    if (getIsPlaying()) currentChannel->setPan(pan);
    this->pan = pan;
}

void FmodPlayer::setLoop(bool loop) {
    if (getIsPlaying()) currentChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF);
    this->loop = loop;
}

void FmodPlayer::setSpeed(float speed) {
    // Scales the rate saved by play(), not the channel's current one, so calls do not compound:
    // speed 2 and then 1 returns to the normal rate.
    if (getIsPlaying()) currentChannel->setFrequency(speed * frequency);
    this->speed = speed;
}

void FmodPlayer::setPaused(bool paused) {
    // FMOD reports a paused channel as still playing, so resuming passes this check.
    if (!getIsPlaying()) return;
    currentChannel->setPaused(paused);
    this->paused = paused;
}

void FmodPlayer::setPosition(float fraction) {
    if (!getIsPlaying()) return;
    // A fraction of 0.25 in a sound of 441000 samples seeks to sample 110250.
    const float target = static_cast<float>(lengthPcm) * fraction;
    // Out of the int range (or NaN) the conversion is undefined; the channel
    // would refuse such a position anyway.
    if (!(target > -2147483648.0f && target < 2147483648.0f)) return;
    currentChannel->setPosition(static_cast<unsigned int>(static_cast<int>(target)), FMOD_TIMEUNIT_PCM);
}

float FmodPlayer::getPosition() {
    if (!getIsPlaying()) return 0.0f;
    unsigned int position = 0;
    currentChannel->getPosition(&position, FMOD_TIMEUNIT_PCM);
    // Avoids dividing by zero for a sound without a known length.
    if (lengthPcm == 0) return 0.0f;
    return static_cast<float>(position) / static_cast<float>(lengthPcm);
}
