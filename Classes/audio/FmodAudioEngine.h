#pragma once
// Music and sound effects for the scripts: one music player reused for
// every track, and effect players cached by effect id (the case-insensitive
// hash of the path as the script wrote it).
#include <cstdint>
#include <map>
#include <memory>

#include "audio/FmodPlayer.h"
#include "engine/base/TypeInfo.h"

class FmodAudioEngine : public engine::TypeInfo {
public:
    static FmodAudioEngine* sharedEngine();
    // Frees the music and every effect; teardown follows it with
    // FmodPlayer::FmodClose().
    static void end();

    unsigned int getClassTypeInfo() override;

    void preloadBackgroundMusic(const char* path) {}
    void playBackgroundMusic(const char* path, bool loop = false);
    void stopBackgroundMusic(bool release = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // Makes the music loop; the play position stays where it is.
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic() { return false; }
    bool isBackgroundMusicPlaying();

    float getBackgroundMusicVolume() const { return musicVolume; }
    void setBackgroundMusicVolume(float volume);  // at once
    float getEffectsVolume() const { return effectsVolume; }
    void setEffectsVolume(float volume);          // from the next playEffect on
    float getMusicSpeed() const { return musicSpeed; }
    void setMusicSpeed(float speed);              // at once
    float getEffectSpeed() const { return effectSpeed; }
    void setEffectSpeed(float speed);             // from the next playEffect on

    uint32_t playEffect(const char* path, bool loop = false);
    // Once, at `gain` times the effects volume, `pitch` times the effect
    // speed and `pan` (-1 left … 1 right) for this play only: a sound key
    // frame of a layout timeline. Values out of range are brought into it.
    uint32_t playEffectAt(const char* path, float gain, float pitch, float pan);
    void preloadEffect(const char* path);
    void unloadEffect(const char* path);
    void stopEffect(uint32_t id);
    void pauseEffect(uint32_t id);
    void resumeEffect(uint32_t id);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();

    static FmodPlayer musicPlayer;
    static std::map<uint32_t, std::unique_ptr<FmodPlayer>> soundsBuffer;

private:
    FmodAudioEngine() = default;

    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    float musicSpeed = 1.0f;
    float effectSpeed = 1.0f;
};
