#pragma once
// A single text field: a nine-slice background and a label showing the
// text (or, while empty, the placeholder). A tap inside opens the keyboard
// (openKeyboard): the box takes the platform's text input focus
// (engine/platform/TextInput.h) until return, closeKeyboard, another field
// taking the focus, or the platform closing its keyboard.
//
// Events to the handler, in order: "began" when the keyboard opens,
// "changed" after each change of the text, "ended" when the keyboard
// closes, then "return" when it closed through the return key.
//
// The maximum length counts characters (code points); 0 means no limit.
// Input modes filter what is typed: numeric modes take digits (decimal
// also one '.' and a leading '-', phone numbers also "+-*#() "); every mode
// but Any is one line, where a typed newline acts as the return key. The
// password flag shows one bullet per character.
#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/label/LabelTTF.h"
#include "engine/platform/TextInput.h"
#include "engine/ui/Control.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {

enum class EditBoxInputMode { Any = 0, EmailAddress = 1, Numeric = 2, PhoneNumber = 3, Url = 4, Decimal = 5, SingleLine = 6 };
enum class EditBoxInputFlag { Password = 0, Sensitive = 1, InitialCapsWord = 2, InitialCapsSentence = 3, InitialCapsAllCharacters = 4 };
enum class EditBoxReturnType { Default = 0, Done = 1, Send = 2, Search = 3, Go = 4 };

class EditBox : public Control, public TextInputReceiver {
public:
    using EventHandler = std::function<void(const std::string& event, EditBox* box)>;

    // Autoreleased. The background is optional.
    static EditBox* create(const Size& size, Scale9Sprite* background = nullptr);
    bool initWithSizeAndBackground(const Size& size, Scale9Sprite* background);

    void setText(const std::string& text);  // cut to the maximum length
    const std::string& getText() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setMaxLength(int length);
    int getMaxLength() const { return maxLength_; }
    void setInputMode(EditBoxInputMode mode) { inputMode_ = mode; }
    EditBoxInputMode getInputMode() const { return inputMode_; }
    void setInputFlag(EditBoxInputFlag flag);
    EditBoxInputFlag getInputFlag() const { return inputFlag_; }
    void setReturnType(EditBoxReturnType type) { returnType_ = type; }
    EditBoxReturnType getReturnType() const { return returnType_; }
    void setFont(const std::string& fontName, float fontSize);
    void setFontColor(const Color3B& color);
    void setPlaceholderFontColor(const Color3B& color);
    LabelTTF* getLabel() const { return label_.get(); }

    void setEventHandler(EventHandler handler) { handler_ = std::move(handler); }

    void openKeyboard();
    void closeKeyboard();
    bool isKeyboardOpen() const { return textinput::receiver() == this; }

    // TextInputReceiver
    void insertText(const std::string& utf8) override;
    void deleteBackward() override;
    void returnPressed() override;
    void keyboardClosed() override;

    void onTouchEnded(const Touch& touch) override;
    void onExit() override;

protected:
    EditBox() = default;
    ~EditBox() override;

private:
    void send(const char* event);
    void refresh();
    bool accepts(char32_t cp) const;

    RefPtr<LabelTTF> label_;
    RefPtr<Scale9Sprite> background_;
    std::string text_, placeholder_;
    int maxLength_ = 0;
    EditBoxInputMode inputMode_ = EditBoxInputMode::SingleLine;
    EditBoxInputFlag inputFlag_ = EditBoxInputFlag::InitialCapsAllCharacters;
    EditBoxReturnType returnType_ = EditBoxReturnType::Default;
    Color3B fontColor_ = Color3B::white();
    Color3B placeholderColor_ = Color3B(170, 170, 170);
    EventHandler handler_;
};

}  // namespace engine
