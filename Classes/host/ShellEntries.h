#pragma once
// What the platform shell delivers to the running game, once the renderer-
// init entry has launched it: frames, the surface size, touches, the back
// and menu keys, the application going to the background and back, and
// keyboard text. The Java shell reaches these through its JNI entries
// (JniEntries.cpp); the desktop host calls them from its window loop.
//
// Every entry does nothing while the game is not running: before the launch
// has finished (including calls made from inside start-up), after a failed
// launch, once World::shutdown has stopped the script runtime, and after the
// frame loop has ended. Main (GL) thread only.
#include <cstddef>

namespace varn::shell {

// Launched, scripts up, frame loop not ended.
bool isRunning();
// Forgets a pause left from an earlier run: the renderer-init entry calls it
// before each launch.
void reset();

// One frame of the engine's main loop.
void drawFrame();
// The GL surface changed size (pixels; a size of zero or less is ignored).
void surfaceChanged(int width, int height);

// Touches in surface pixels, origin top-left; each pointer has its own id.
void touchesBegan(int id, float x, float y);
void touchesMoved(const int* ids, const float* xs, const float* ys, size_t count);
void touchesEnded(int id, float x, float y);
void touchesCancelled(const int* ids, const float* xs, const float* ys, size_t count);

// Android key codes: the back key (4) and the menu key (82) go to the
// keypad layers and answer true; any other key answers false.
constexpr int kKeyCodeBack = 4;
constexpr int kKeyCodeMenu = 82;
bool keyDown(int keyCode);

// The application goes to the background: touches in progress are cancelled,
// the delegate hands "onGamePause" to the scripts, the frame loop stops
// ticking and the sound pauses. A second pause before a resume does nothing.
void pause();
// Back in the foreground: sound, frame loop, then "onGameResume" through the
// delegate. Does nothing unless a pause came first.
void resume();
bool isPaused();

// Keyboard text for the field with focus (engine::textinput).
void insertText(const char* utf8, size_t length);
void deleteBackward();
void returnPressed();
void keyboardClosed();

}  // namespace varn::shell
