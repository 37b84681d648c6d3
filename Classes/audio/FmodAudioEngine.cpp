/*
 * Plays one music track and a cache of effects through FmodPlayer objects. An effect's id is the
 * hash of its path: playing computes the id, lets preloadEffect fill soundsBuffer if needed, then
 * looks the player up and configures it before starting it. Calls that take an id do nothing when
 * no player has it. Volumes and speeds live in the shared engine object, while the players are
 * static and are emptied by end().
 */
#include "audio/FmodAudioEngine.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "shared/Hash.h"
#include "engine/platform/FileUtils.h"

FmodPlayer FmodAudioEngine::musicPlayer;
std::map<uint32_t, std::unique_ptr<FmodPlayer>> FmodAudioEngine::soundsBuffer;

namespace {
FmodPlayer* effectPlayer(uint32_t id) {
    auto it = FmodAudioEngine::soundsBuffer.find(id);
    return it == FmodAudioEngine::soundsBuffer.end() ? nullptr : it->second.get();
}

std::string fullPath(const char* path) { return engine::FileUtils::instance().fullPathForFilename(path); }
}  // namespace

FmodAudioEngine* FmodAudioEngine::sharedEngine() {
    static FmodAudioEngine engine;
    return &engine;
}

void FmodAudioEngine::end() {
    musicPlayer.unloadSound();
    for (auto& entry : soundsBuffer) {
        entry.second->stop();
        entry.second.reset();
    }
    soundsBuffer.clear();
}

unsigned int FmodAudioEngine::getClassTypeInfo() { return _Hash(typeid(FmodAudioEngine).name()); }

void FmodAudioEngine::playBackgroundMusic(const char* path, bool loop) {
    if (!path) return;
    musicPlayer.unloadSound();
    musicPlayer.loadSound(fullPath(path).c_str(), true);
    musicPlayer.setVolume(musicVolume);
    musicPlayer.setLoop(loop);
    musicPlayer.setSpeed(musicSpeed);
    musicPlayer.play();
}

void FmodAudioEngine::stopBackgroundMusic(bool release) {
    if (release) musicPlayer.unloadSound();
    else musicPlayer.stop();
}

void FmodAudioEngine::pauseBackgroundMusic() { musicPlayer.setPaused(true); }

void FmodAudioEngine::resumeBackgroundMusic() { musicPlayer.setPaused(false); }

void FmodAudioEngine::rewindBackgroundMusic() { musicPlayer.setLoop(true); }

bool FmodAudioEngine::isBackgroundMusicPlaying() { return musicPlayer.getIsPlaying(); }

void FmodAudioEngine::setBackgroundMusicVolume(float volume) {
    musicVolume = volume;
    // With no music playing only the stored value changes, and the next playBackgroundMusic
    // applies it.
    if (musicPlayer.getIsPlaying()) musicPlayer.setVolume(volume);
}

void FmodAudioEngine::setEffectsVolume(float volume) { effectsVolume = volume; }

void FmodAudioEngine::setMusicSpeed(float speed) {
    musicSpeed = speed;
    if (musicPlayer.getIsPlaying()) musicPlayer.setSpeed(speed);
}

void FmodAudioEngine::setEffectSpeed(float speed) { effectSpeed = speed; }

uint32_t FmodAudioEngine::playEffect(const char* path, bool loop) {
    const uint32_t id = _Hash(path);
    preloadEffect(path);
    if (FmodPlayer* p = effectPlayer(id)) {
        p->setLoop(loop);
        p->setVolume(effectsVolume);
        p->setSpeed(effectSpeed);
        p->play();
    }
    // The id stands for the path and not for this one play: repeated plays return the same number,
    // and it comes back even when the load failed and nothing sounds.
    return id;
}

uint32_t FmodAudioEngine::playEffectAt(const char* path, float gain, float pitch, float pan) {
    if (!path) return 0;
    // From a layout file: NaN and out-of-range values are brought into range.
    gain = gain >= 0 ? std::min(gain, 1.0f) : 0.0f;
    // A pitch outside the range falls back to 1 and is not clamped: 20 gives 1, not 16, and NaN
    // fails the test as well.
    pitch = pitch > 0 && pitch <= 16 ? pitch : 1.0f;
    // NaN fails both comparisons and lands in the centre at 0, while -3 becomes -1 and 2.5 becomes
    // 1.
    pan = pan >= -1 ? std::min(pan, 1.0f) : (pan < -1 ? -1.0f : 0.0f);
    const uint32_t id = _Hash(path);
    preloadEffect(path);
    if (FmodPlayer* p = effectPlayer(id)) {
        const float keptPan = p->getPan();
        p->setLoop(false);
        p->setVolume(effectsVolume * gain);
        p->setSpeed(effectSpeed * pitch);
        p->setNextPan(pan);
        p->play();
        // The player is shared with playEffect, which sets volume and speed itself but not the
        // pan, so this play's pan would otherwise carry over.
        p->setNextPan(keptPan);
    }
    return id;
}

void FmodAudioEngine::preloadEffect(const char* path) {
    if (!path) return;
    const uint32_t id = _Hash(path);
    if (soundsBuffer.count(id)) return;
    auto player = std::make_unique<FmodPlayer>();
    player->loadSound(fullPath(path).c_str(), false);
    // A failed load is not cached, so the next call for the path tries again.
    if (!player->isLoaded()) return;
    player->setMultiPlay(true);
    soundsBuffer[id] = std::move(player);
}

void FmodAudioEngine::unloadEffect(const char* path) {
    auto it = soundsBuffer.find(_Hash(path));
    // Erasing destroys the player; ids handed out earlier then find nothing until the path is
    // loaded again.
    if (it != soundsBuffer.end()) soundsBuffer.erase(it);
}

void FmodAudioEngine::stopEffect(uint32_t id) {
    if (FmodPlayer* p = effectPlayer(id)) p->stop();
}

void FmodAudioEngine::pauseEffect(uint32_t id) {
    if (FmodPlayer* p = effectPlayer(id)) p->setPaused(true);
}

void FmodAudioEngine::resumeEffect(uint32_t id) {
    if (FmodPlayer* p = effectPlayer(id)) p->setPaused(false);
}

void FmodAudioEngine::stopAllEffects() {
    for (auto& entry : soundsBuffer) entry.second->stop();
}

void FmodAudioEngine::pauseAllEffects() {
    for (auto& entry : soundsBuffer) entry.second->setPaused(true);
}

void FmodAudioEngine::resumeAllEffects() {
    for (auto& entry : soundsBuffer) entry.second->setPaused(false);
}
