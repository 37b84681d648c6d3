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
