#pragma once
// Keyboard text for the text field that has focus.
//
// The platform delivers what the user types here: the Java shell's keyboard
// entries on the device, SDL's text input in the desktop host. A text field
// (the edit box) attaches itself when it opens the keyboard and detaches when
// it closes it or dies; with nothing attached, input is dropped. Main thread
// only, like the scene graph.
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

class TextInputReceiver {
public:
    virtual ~TextInputReceiver() = default;
    // UTF-8 text typed or pasted (one or more characters).
    virtual void insertText(const std::string& utf8) = 0;
    // The delete key: removes the character before the cursor.
    virtual void deleteBackward() = 0;
    // The keyboard's return / done key.
    virtual void returnPressed() {}
    // The platform closed the keyboard on its own (back key, focus lost).
    virtual void keyboardClosed() {}
};

namespace textinput {

// Gives focus to `receiver`, taking it from any other (which is told its
// keyboard closed), and asks the platform to show the keyboard.
void attach(TextInputReceiver* receiver);
// Takes focus from `receiver` if it has it and asks the platform to hide the
// keyboard; a receiver without focus changes nothing.
void detach(TextInputReceiver* receiver);
TextInputReceiver* receiver();

// Platform side: deliver input to the receiver with focus, if any.
void insertText(const char* utf8, size_t length);
void deleteBackward();
void returnPressed();
void keyboardClosed();

// Platform side: called with true when a receiver attaches and false when the
// last one detaches (the Java shell shows its keyboard, SDL starts text input).
void setKeyboardVisibilityHandler(std::function<void(bool visible)> handler);

}  // namespace textinput
}  // namespace engine
