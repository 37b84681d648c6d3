#pragma once
// One sound and the channel of its latest play; the class also owns the
// process-wide sound system and its two channel groups (music stays in the
// master group, effects go to "sounds").
#include <cstdint>

#include "fmodex/fmod.hpp"

class FmodPlayer {
public:
    FmodPlayer() = default;
    virtual ~FmodPlayer();
    FmodPlayer(const FmodPlayer&) = delete;
    FmodPlayer& operator=(const FmodPlayer&) = delete;

    // Creates and initialises the system on first use; a failed init is
    // tried again by the next call.
    static void FmodInitialize();
    static void FmodUpdate();  // once per drawn frame
    static void FmodClose();   // at teardown; a later load starts the system again
    static void FmodStopAll();
    static void FmodSetVolume(float volume);
    static void FmodSetStreamVolume(float volume);
    static void FmodSetSoundVolume(float volume);

    // Music streams from the file's bytes kept in memory; effects decode
    // once into a sample.
    void loadSound(const char* path, bool isStream);
    void unloadSound();
    void play();
    void stop();
    bool getIsPlaying();

    void setVolume(float volume);
    void setPan(float pan);
    // The pan of later plays only (the channel playing keeps its own).
    void setNextPan(float pan) { this->pan = pan; }
    void setLoop(bool loop);
    void setSpeed(float speed);
    void setPaused(bool paused);
    void setMultiPlay(bool multiPlay) { this->multiPlay = multiPlay; }
    float getSpeed() const { return speed; }
    float getPan() const { return pan; }
    // Fractions of the sound's length in PCM samples.
    void setPosition(float fraction);
    float getPosition();

    bool isLoaded() const { return loaded; }
    int32_t getCreateResult() const { return createResult; }
    uint32_t getLengthPcm() const { return lengthPcm; }
    FMOD::Channel* getCurrentChannel() const { return currentChannel; }

    static FMOD::System* sys;
    static bool bFmodInitialized;
    static FMOD::ChannelGroup* stream_channelGroup;
    static FMOD::ChannelGroup* sound_channelGroup;

private:
    bool isStream = false;
    bool multiPlay = false;
    bool loop = false;
    bool loaded = false;
    bool paused = false;
    float pan = 0.5f;
    float volume = 1.0f;
    float frequency = 44100.0f;
    float speed = 1.0f;
    uint32_t lengthPcm = 0;
    int32_t createResult = FMOD_OK;
    FMOD::Channel* currentChannel = nullptr;  // not owned; a stale handle just fails
    FMOD::Sound* sound = nullptr;
    unsigned char* fileData = nullptr;        // the stream's bytes, new[]
};
