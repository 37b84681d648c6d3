/*
 * Passes keyboard input to one receiver with focus, held as a plain pointer that is not owned
 * here. Attaching and detaching move that focus and tell an installable handler to show or hide
 * the keyboard; input that arrives while nothing has focus is dropped.
 */
#include "engine/platform/TextInput.h"

namespace engine {
namespace textinput {
namespace {
TextInputReceiver* g_receiver = nullptr;
std::function<void(bool)> g_visibilityHandler;

void showKeyboard(bool visible) {
    if (g_visibilityHandler) g_visibilityHandler(visible);
}
}  // namespace

void attach(TextInputReceiver* receiver) {
    if (receiver == g_receiver) return;
    TextInputReceiver* previous = g_receiver;
    // The new focus is stored before the old receiver is told, so calls made from its callback see
    // the current holder.
    g_receiver = receiver;
    if (previous) previous->keyboardClosed();
    // The one that lost the focus may have passed it on (or taken it back).
    if (receiver && g_receiver == receiver) showKeyboard(true);
}

void detach(TextInputReceiver* receiver) {
    if (!receiver || receiver != g_receiver) return;
    g_receiver = nullptr;
    showKeyboard(false);
}

TextInputReceiver* receiver() { return g_receiver; }

void insertText(const char* utf8, size_t length) {
    if (g_receiver && utf8 && length > 0) g_receiver->insertText(std::string(utf8, length));
}

void deleteBackward() {
    if (g_receiver) g_receiver->deleteBackward();
}

void returnPressed() {
    if (g_receiver) g_receiver->returnPressed();
}

void keyboardClosed() {
    TextInputReceiver* closed = g_receiver;
    // Cleared first, so a receiver that detaches from its own keyboardClosed no longer matches and
    // the handler hears false only once.
    g_receiver = nullptr;
    if (closed) {
        showKeyboard(false);
        closed->keyboardClosed();
    }
}

void setKeyboardVisibilityHandler(std::function<void(bool visible)> handler) {
    g_visibilityHandler = std::move(handler);
}

}  // namespace textinput
}  // namespace engine
