/*
 * Turns taps and keyboard input into edited text and reports to a handler through named events. A
 * tap that ends inside takes the text input focus; typed text then arrives through insertText and
 * deleteBackward, which edit text_, redraw through refresh and send "changed". Changes made from
 * code, such as setText, redraw but send no event. Since a handler may remove the box, methods
 * that go on working after a send hold a KeepAlive.
 */
#include "engine/ui/EditBox.h"

#include "engine/base/KeepAlive.h"
#include "engine/label/Utf8.h"

namespace engine {

EditBox* EditBox::create(const Size& size, Scale9Sprite* background) {
    auto* box = new EditBox();
    if (!box->init() || !box->initWithSizeAndBackground(size, background)) {
        // The box still holds the reference from new and is not yet autoreleased, so a failed init
        // has to drop it here.
        box->release();
        return nullptr;
    }
    box->autorelease();
    return box;
}

bool EditBox::initWithSizeAndBackground(const Size& size, Scale9Sprite* background) {
    setContentSize(size);
    if (background) {
        background_ = RefPtr<Scale9Sprite>(background);
        background->setPreferredSize(size);
        background->setPosition(size.width / 2, size.height / 2);
        addChild(background, 0);
    }
    // Six tenths of the height, but at least 8: a height of 40 gives 24, a height of 10 gives 8
    // instead of 6.
    LabelTTF* label = LabelTTF::create("", "", size.height * 0.6f > 8 ? size.height * 0.6f : 8);
    if (!label) return false;
    label_ = RefPtr<LabelTTF>(label);
    label->setAnchorPoint(Vec2(0, 0.5f));
    label->setPosition(4, size.height / 2);
    addChild(label, 1);
    refresh();
    return true;
}

EditBox::~EditBox() { textinput::detach(this); }

void EditBox::onExit() {
    // A box leaving the scene gives the focus back (without events).
    textinput::detach(this);
    Control::onExit();
}

void EditBox::onTouchEnded(const Touch& touch) {
    // A tap inside opens the keyboard (after the control's own events).
    KeepAlive self(this);
    Control::onTouchEnded(touch);
    // Checked after the control's handlers ran, as they may have disabled the box or taken it out
    // of the scene.
    if (isEnabled() && isRunning() && isTouchInside(touch)) openKeyboard();
}

void EditBox::send(const char* event) {
    if (!handler_) return;
    KeepAlive self(this);  // the handler may drop the box
    // Called through a copy, since the handler may replace handler_ while it runs.
    EventHandler handler = handler_;
    handler(event, this);
}

void EditBox::refresh() {
    if (!label_) return;
    if (text_.empty()) {
        label_->setString(placeholder_);
        label_->setColor(placeholderColor_);
        return;
    }
    if (inputFlag_ == EditBoxInputFlag::Password) {
        std::string bullets;
        for (size_t i = utf8Length(text_); i > 0; --i) bullets += "\xe2\x80\xa2";
        label_->setString(bullets);
    } else {
        label_->setString(text_);
    }
    label_->setColor(fontColor_);
}

void EditBox::setText(const std::string& text) {
    // Stored as valid UTF-8 (bad bytes become U+FFFD), cut to the limit.
    std::string clean;
    for (char32_t cp : decodeUtf8(text)) appendUtf8(cp, &clean);
    text_ = maxLength_ > 0 ? utf8Prefix(clean, size_t(maxLength_)) : clean;
    refresh();
}

void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void EditBox::setMaxLength(int length) {
    maxLength_ = length > 0 ? length : 0;
    // Cutting is left to setText: with ten characters and a new limit of 4, the first four stay.
    if (maxLength_ > 0 && utf8Length(text_) > size_t(maxLength_)) setText(text_);
}

void EditBox::setInputFlag(EditBoxInputFlag flag) {
    inputFlag_ = flag;
    refresh();
}

void EditBox::setFont(const std::string& fontName, float fontSize) {
    if (!label_) return;
    label_->setFontName(fontName);
    label_->setFontSize(fontSize);
}

void EditBox::setFontColor(const Color3B& color) {
    fontColor_ = color;
    refresh();
}

void EditBox::setPlaceholderFontColor(const Color3B& color) {
    placeholderColor_ = color;
    refresh();
}

void EditBox::openKeyboard() {
    if (isKeyboardOpen()) return;
    // Taking the focus tells the box that had it, whose "ended" handler may
    // remove this one or give the focus elsewhere.
    KeepAlive self(this);
    textinput::attach(this);
    if (!isKeyboardOpen()) return;
    send("began");
}

void EditBox::closeKeyboard() {
    if (!isKeyboardOpen()) return;
    // The focus goes before the event, so the handler finds the keyboard closed and a second close
    // does nothing.
    textinput::detach(this);
    send("ended");
}

// Judges one character against the text so far. insertText appends an accepted one before asking
// about the next, so "1.2.3" typed into an empty box in Decimal mode becomes "1.23": the second
// point finds the first.
bool EditBox::accepts(char32_t cp) const {
    auto digit = [](char32_t c) { return c >= '0' && c <= '9'; };
    switch (inputMode_) {
        case EditBoxInputMode::Numeric: return digit(cp);
        case EditBoxInputMode::Decimal:
            if (cp == '.') return text_.find('.') == std::string::npos;
            if (cp == '-') return text_.empty();
            return digit(cp);
        case EditBoxInputMode::PhoneNumber:
            return digit(cp) || cp == '+' || cp == '-' || cp == '*' || cp == '#' || cp == '(' || cp == ')' || cp == ' ';
        default: return cp >= 0x20 || cp == '\t' || (cp == '\n' && inputMode_ == EditBoxInputMode::Any);
    }
}

void EditBox::insertText(const std::string& utf8) {
    KeepAlive self(this);  // the "changed" handler may remove the box
    bool changed = false, returned = false;
    size_t length = utf8Length(text_);
    for (char32_t cp : decodeUtf8(utf8)) {
        if (cp == '\r') continue;
        if (cp == '\n' && inputMode_ != EditBoxInputMode::Any) {
            // What follows the line break is dropped: "ab", a break and "cd" adds "ab", sends
            // "changed" once and then acts as return.
            returned = true;
            break;
        }
        if (!accepts(cp)) continue;
        if (maxLength_ > 0 && length >= size_t(maxLength_)) break;
        appendUtf8(cp, &text_);
        ++length;
        changed = true;
    }
    if (changed) {
        refresh();
        send("changed");
    }
    if (returned) returnPressed();
}

void EditBox::deleteBackward() {
    if (text_.empty()) return;
    text_ = utf8DropLast(text_);
    refresh();
    send("changed");
}

void EditBox::returnPressed() {
    // A "changed" handler may have closed the keyboard already; then neither "ended" nor "return"
    // is sent from here.
    if (!isKeyboardOpen()) return;
    KeepAlive self(this);  // the "ended" handler may remove the box
    closeKeyboard();
    send("return");
}

void EditBox::keyboardClosed() {
    // The focus is already gone (another field, or the platform).
    send("ended");
}

}  // namespace engine
