#include "audio/AudioLifecycle.h"

#include "audio/FmodAudioEngine.h"
#include "engine/director/Director.h"

int installAudioFrameHook(engine::Director* director) {
    return director->addPostDrawHook([] { FmodPlayer::FmodUpdate(); });
}

void shutdownAudio() {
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
