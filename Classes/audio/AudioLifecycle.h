#pragma once
// Where the audio meets the frame loop and the application's teardown.
namespace engine {
class Director;
}

// Hangs FmodPlayer::FmodUpdate on the director's post-draw hooks: once per
// drawn frame, after the scene and before the autorelease drain. Returns
// the hook's id.
int installAudioFrameHook(engine::Director* director);
// Routes the sound key frames of layout timelines to the effects (until
// shutdownAudio).
void installLayoutSoundPlayer();
// Teardown: the timelines' sounds, the engine's players, then the system.
void shutdownAudio();
// The application going to the background and back: the master channel
// group is paused and resumed, so every sound stops where it is and the ones
// the scripts had paused stay paused. Nothing to do before the sound system
// exists.
void pauseAudio();
void resumeAudio();
// Sounds playing now (music and effects); 0 before the sound system exists.
int playingSoundCount();
