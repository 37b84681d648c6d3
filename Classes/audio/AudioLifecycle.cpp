/*
 * Connects the sound system to the frame loop, to layout timelines and to the application's state
 * changes. Sound keys go through FmodAudioEngine, while pausing and counting ask the FMOD system
 * directly, and only once it is initialised.
 */
#include "audio/AudioLifecycle.h"

#include "audio/FmodAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/layout/LayoutAnimationManager.h"

int installAudioFrameHook(engine::Director* director) {
    return director->addPostDrawHook([] { FmodPlayer::FmodUpdate(); });
}

void installLayoutSoundPlayer() {
    engine::LayoutAnimationManager::setSoundPlayer([](const engine::layout::SoundKey& key) {
        FmodAudioEngine::sharedEngine()->playEffectAt(key.file.c_str(), key.gain, key.pitch, key.pan);
    });
}

void shutdownAudio() {
    // Unhooked first so that no timeline key can load an effect again while the players are being
    // freed; the system closes last because the players' sounds belong to it.
    engine::LayoutAnimationManager::setSoundPlayer(nullptr);
    FmodAudioEngine::end();
    FmodPlayer::FmodClose();
}

namespace {
void setAudioPaused(bool paused) {
    if (!FmodPlayer::bFmodInitialized || !FmodPlayer::sys) return;
    FMOD::ChannelGroup* master = nullptr;
    if (FmodPlayer::sys->getMasterChannelGroup(&master) == FMOD_OK && master) master->setPaused(paused);
}
}  // namespace

void pauseAudio() { setAudioPaused(true); }
void resumeAudio() { setAudioPaused(false); }

int playingSoundCount() {
    int playing = 0;
    if (!FmodPlayer::bFmodInitialized || !FmodPlayer::sys || FmodPlayer::sys->getChannelsPlaying(&playing) != FMOD_OK)
        return 0;
    return playing;
}
