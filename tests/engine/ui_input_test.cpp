// The edit box and the control button: typed text, events, touches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/platform/TextInput.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"

using namespace engine;
using varn_test::EngineTest;

namespace {

class EditBoxInput : public EngineTest {
protected:
    EditBox* makeBox() {
        EditBox* box = EditBox::create(Size(200, 40));
        box->setAnchorPoint(Vec2(0, 0));
        box->setPosition(100, 100);
        box->setEventHandler([this](const std::string& event, EditBox* b) { events.push_back(event + ":" + b->getText()); });
        scene->addChild(box);
        return box;
    }
    std::vector<std::string> events;
};

TEST_F(EditBoxInput, TypedTextArrivesWithTheEventsInOrder) {
    EditBox* box = makeBox();
    box->setPlaceHolder("name");
    EXPECT_EQ(box->getLabel()->getString(), "name");
    textinput::insertText("x", 1);  // no focus yet: dropped
    box->openKeyboard();
    EXPECT_TRUE(box->isKeyboardOpen());
    textinput::insertText("ab", 2);
    textinput::insertText("\xe4\xb8\xad", 3);
    textinput::deleteBackward();
    textinput::returnPressed();
    EXPECT_FALSE(box->isKeyboardOpen());
    textinput::insertText("z", 1);  // keyboard closed: dropped
    const std::vector<std::string> expected = {"began:", "changed:ab", "changed:ab\xe4\xb8\xad", "changed:ab",
                                               "ended:ab", "return:ab"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(box->getText(), "ab");
    EXPECT_EQ(box->getLabel()->getString(), "ab");
}

TEST_F(EditBoxInput, MaximumLengthInputModesAndPasswordsHold) {
    EditBox* box = makeBox();
    box->setMaxLength(3);
    box->openKeyboard();
    textinput::insertText("\xe4\xb8\xad" "bcdef", 8);  // characters, not bytes, count
    EXPECT_EQ(box->getText(), "\xe4\xb8\xad" "bc");
    textinput::insertText("z", 1);
    EXPECT_EQ(box->getText(), "\xe4\xb8\xad" "bc");
    box->setText("");
    box->setMaxLength(0);
    box->setInputMode(EditBoxInputMode::Numeric);
    textinput::insertText("1a2-3.", 6);
    EXPECT_EQ(box->getText(), "123");
    box->setText("");
    box->setInputMode(EditBoxInputMode::Decimal);
    textinput::insertText("-1.5.2-", 7);
    EXPECT_EQ(box->getText(), "-1.52");
    box->setInputFlag(EditBoxInputFlag::Password);
    EXPECT_EQ(box->getLabel()->getString(), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    // A newline in a one-line box is the return key.
    box->setInputMode(EditBoxInputMode::SingleLine);
    events.clear();
    textinput::insertText("9\n7", 3);
    EXPECT_FALSE(box->isKeyboardOpen());
    const std::vector<std::string> expected = {"changed:-1.529", "ended:-1.529", "return:-1.529"};
    EXPECT_EQ(events, expected);
}

TEST_F(EditBoxInput, ATapOpensTheKeyboardAndAnotherBoxTakesTheFocus) {
    EditBox* first = makeBox();
    EditBox* second = EditBox::create(Size(100, 40));
    second->setEventHandler([this](const std::string& event, EditBox*) { events.push_back("2" + event); });
    scene->addChild(second);
    first->removeAllHandlers();  // the tap does not hang on handlers scripts may drop
    TouchDispatcher touches;
    touches.touchBegan(scene, 1, Vec2(150, 120));
    touches.touchEnded(1, Vec2(150, 120));
    EXPECT_TRUE(first->isKeyboardOpen());
    second->openKeyboard();
    EXPECT_FALSE(first->isKeyboardOpen());
    const std::vector<std::string> expected = {"began:", "ended:", "2began"};
    EXPECT_EQ(events, expected);
    // A box leaving the scene gives the focus back; typing reaches nobody.
    second->removeFromParent();
    EXPECT_EQ(textinput::receiver(), nullptr);
}

// Handlers that remove a box while the box is still at work: the box
// finishes on a held self and reports nothing more once it left.
TEST_F(EditBoxInput, HandlersThatRemoveABoxMidWayEndCleanly) {
    // "changed" removes the box before the line feed's return is handled
    EditBox* typed = makeBox();
    typed->setInputMode(EditBoxInputMode::SingleLine);
    typed->setEventHandler([this](const std::string& event, EditBox* b) {
        events.push_back(event);
        if (event == "changed") b->removeFromParent();
    });
    AutoreleasePool::current().drain();  // the scene owns the box alone
    typed->openKeyboard();
    textinput::insertText("ab\ncd", 5);
    EXPECT_EQ(textinput::receiver(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"began", "changed"}));

    // "ended" of the box losing the focus removes the box taking it
    events.clear();
    EditBox* first = makeBox();
    EditBox* next = makeBox();
    first->setEventHandler([this, next](const std::string& event, EditBox*) {
        events.push_back("first " + event);
        if (event == "ended") next->removeFromParent();
    });
    next->setEventHandler([this](const std::string& event, EditBox*) { events.push_back("next " + event); });
    AutoreleasePool::current().drain();
    first->openKeyboard();
    next->openKeyboard();
    EXPECT_EQ(textinput::receiver(), nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"first began", "first ended"}));
}

class ButtonTouches : public EngineTest {};

TEST_F(ButtonTouches, PressDragOutDragInReleaseGiveTheControlEvents) {
    ControlButton* button = ControlButton::create("OK", "", 20);
    ASSERT_NE(button, nullptr);
    button->setPreferredSize(Size(100, 50));
    button->setPosition(200, 200);  // anchor in the middle: 150..250, 175..225
    button->setTitleForState("Pressed", kControlStateHighlighted);
    scene->addChild(button);
    std::vector<std::string> log;
    const char* names[] = {"down", "dragInside", "dragOutside", "dragEnter", "dragExit", "upInside", "upOutside", "cancel"};
    button->addHandler(0xFF, [&](Control*, ControlEvent e) {
        for (int i = 0; i < 8; ++i)
            if (e == (1u << i)) log.push_back(names[i]);
    });
    int upInside = 0;
    button->addHandler(kControlEventTouchUpInside, [&](Control*, ControlEvent) { ++upInside; });
    TouchDispatcher touches;
    touches.touchBegan(scene, 1, Vec2(200, 200));
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getTitleLabel()->getString(), "Pressed");
    touches.touchMoved(1, Vec2(210, 200));
    touches.touchMoved(1, Vec2(300, 200));  // out
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getTitleLabel()->getString(), "OK");
    touches.touchMoved(1, Vec2(320, 200));
    touches.touchMoved(1, Vec2(220, 210));  // back in
    touches.touchEnded(1, Vec2(220, 210));
    const std::vector<std::string> expected = {"down", "dragInside", "dragExit", "dragOutside", "dragEnter", "upInside"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(upInside, 1);
    // Released outside; a press outside the button is not its touch; a
    // disabled button takes none.
    log.clear();
    touches.touchBegan(scene, 2, Vec2(200, 200));
    touches.touchEnded(2, Vec2(10, 10));
    touches.touchBegan(scene, 3, Vec2(10, 10));
    touches.touchEnded(3, Vec2(200, 200));
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), kControlStateDisabled);
    touches.touchBegan(scene, 4, Vec2(200, 200));
    touches.touchEnded(4, Vec2(200, 200));
    const std::vector<std::string> after = {"down", "upOutside"};
    EXPECT_EQ(log, after);
}

}  // namespace
