#include "host/ShellEntries.h"

#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/platform/Application.h"
#include "engine/platform/TextInput.h"
#include "host/HostServices.h"
#include "shared/Singleton.h"
#include "script/LuaSystem.h"

namespace varn::shell {

namespace {

bool gPaused = false;
bool gDirectorPausedBefore = false;  // the scripts had paused the director themselves

void touches(engine::TouchPhase phase, const int* ids, const float* xs, const float* ys, size_t count) {
    if (!isRunning() || !ids || !xs || !ys) return;
    engine::Director* director = engine::Director::getInstance();
    for (size_t i = 0; i < count; ++i) director->handleTouch(phase, ids[i], engine::Vec2(xs[i], ys[i]));
}

}  // namespace

bool isRunning() {
    engine::Application* app = engine::Application::getInstance();
    // The order matters: after a shutdown the director may be gone, and
    // asking for it would make a new one.
    return app && app->hasLaunched() && Singleton<LuaSystem>::Instance()->isUp() &&
           !engine::Director::getInstance()->hasEnded();
}

void reset() {
    gPaused = false;
    gDirectorPausedBefore = false;
}

void drawFrame() {
    if (isRunning()) engine::Director::getInstance()->mainLoop();
}

void surfaceChanged(int width, int height) {
    if (!isRunning() || width <= 0 || height <= 0) return;
    engine::View* view = engine::Director::getInstance()->getView();
    const engine::Size& size = view->getFrameSize();
    // A repeated size leaves the view alone. Exact float comparison is enough here, since the
    // stored size comes from the same int-to-float cast.
    if (size.width == static_cast<float>(width) && size.height == static_cast<float>(height)) return;
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
}

// A single touch travels as arrays of length one, using the addresses of the parameters, which
// live until the call returns.
void touchesBegan(int id, float x, float y) { touches(engine::TouchPhase::Began, &id, &x, &y, 1); }

void touchesMoved(const int* ids, const float* xs, const float* ys, size_t count) {
    touches(engine::TouchPhase::Moved, ids, xs, ys, count);
}

void touchesEnded(int id, float x, float y) { touches(engine::TouchPhase::Ended, &id, &x, &y, 1); }

void touchesCancelled(const int* ids, const float* xs, const float* ys, size_t count) {
    touches(engine::TouchPhase::Cancelled, ids, xs, ys, count);
}

bool keyDown(int keyCode) {
    if (keyCode != kKeyCodeBack && keyCode != kKeyCodeMenu) return false;
    // Back and menu also answer false here, which tells the caller that the game did not take the
    // key.
    if (!isRunning()) return false;
    engine::Director::getInstance()->handleKeypad(keyCode == kKeyCodeBack ? engine::KeypadKey::Back
                                                                          : engine::KeypadKey::Menu);
    return true;
}

void pause() {
    // Without the gPaused test, a second pause would find the director already paused, store true
    // in gDirectorPausedBefore, and make the next resume leave the frame loop stopped.
    if (!isRunning() || gPaused) return;
    gPaused = true;
    engine::Director* director = engine::Director::getInstance();
    director->getTouchDispatcher().cancelAll();
    engine::Application::getInstance()->applicationDidEnterBackground();
    // The scripts' pause handler may have ended the game.
    if (!isRunning()) return;
    // Read after the scripts' handler, so a director pause made inside onGamePause counts as the
    // scripts' own: the flag becomes true and resume() skips the director.
    gDirectorPausedBefore = director->isPaused();
    director->pause();
    hostServices().setAudioPaused(true);
}

void resume() {
    if (!isRunning() || !gPaused) return;
    gPaused = false;
    hostServices().setAudioPaused(false);
    if (!gDirectorPausedBefore) engine::Director::getInstance()->resume();
    // Comes last so that onGameResume runs with the director already restored; a director pause
    // made by that handler therefore stays in force.
    engine::Application::getInstance()->applicationWillEnterForeground();
}

bool isPaused() { return isRunning() && gPaused; }

void insertText(const char* utf8, size_t length) {
    if (isRunning() && utf8 && length > 0) engine::textinput::insertText(utf8, length);
}

void deleteBackward() {
    if (isRunning()) engine::textinput::deleteBackward();
}

void returnPressed() {
    if (isRunning()) engine::textinput::returnPressed();
}

void keyboardClosed() {
    if (isRunning()) engine::textinput::keyboardClosed();
}

}  // namespace varn::shell
