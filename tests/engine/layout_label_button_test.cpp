// Labels and buttons in layout files: their properties read back, a button's
// control events reaching the owner's callbacks, and their mistakes reported
// with the file and the line.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "LayoutTestOwner.h"
#include "engine/image/Image.h"
#include "engine/label/FontAtlas.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/layout/LayoutReader.h"
#include "engine/ui/ControlButton.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {

// Reads small layout files with a LayoutReader and checks the labels and buttons it builds. The
// fixture writes an image and a bitmap font to a scratch folder; read() stores a layout text there
// and loads it. Nodes and callback calls are then looked up in the owner, mistakes in the reader's
// error list and the captured log. One test reads a correct file twice, the second time with a
// resolution scale of 2, and checks the properties; the other feeds in one mistake at a time.
const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

using Owner = varn_test::RecordingOwner;

class LabelButtonLayouts : public varn_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // owner is a fixture member because the reader, and the buttons it builds, reach it by
        // address until the test is over.
        reader = LayoutReader::create(NodeLoaderLibrary::newDefaultNodeLoaderLibrary(), &owner, &owner);
        // A 4 x 4 image for the button's backgrounds and a one-glyph bitmap font.
        std::vector<uint8_t> white(4 * 4 * 4, 255);
        ASSERT_TRUE(savePNG(scratch.file("white.png"), white.data(), 4, 4, 4, false));
        // The font has a single glyph, character code 49, which is "1", so the label text "111"
        // gives three glyphs. Its page is the image saved above.
        scratch.write("digits.fnt",
                      "common lineHeight=10 base=8 scaleW=4 scaleH=4 pages=1\npage id=0 file=\"white.png\"\n"
                      "char id=49 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=6 page=0\n");
    }
    // The text goes through a file because error messages carry its path and line. Callers check
    // the result for null before using it.
    Node* read(const std::string& name, const std::string& text) {
        scratch.write(name, text);
        return reader->readNodeGraphFromFile(scratch.file(name), nullptr, Size(1000, 500));
    }

    varn_test::ScratchDir scratch;
    varn_test::LogCapture capture;
    LayoutReader* reader = nullptr;
    Owner owner;
};

TEST_F(LabelButtonLayouts, LabelsAndButtonsReadBackWithTheirProperties) {
    const std::string white = scratch.file("white.png");
    // The title's three colours differ, so a value stored under the wrong property is noticed. Of
    // the floatscale values just the title's fontSize carries "scaled"; the stroke size, the
    // counter's width and the button's font size are plain and must read back unchanged at any
    // scale.
    Node* root = read("screen.layout",
                      "layout 1\n"
                      "node Node\n"
                      "  node LabelTTF\n"
                      "    prop string string \"Quest log\"\n"
                      "    prop fontName font \"" + std::string(kSans) + "\"\n"
                      "    prop fontSize floatscale 12 scaled\n"
                      "    prop dimensions size 200 40\n"
                      "    prop horizontalAlignment intlabel 2\n"
                      "    prop verticalAlignment intlabel 1\n"
                      "    prop color color 250 240 10\n"
                      "    prop fillColor color 1 2 3\n"
                      "    prop strokeSize floatscale 2\n"
                      "    prop strokeColor color 9 8 7\n"  // after its size: the outline stays
                      "    prop shadowOffset point 3 -4\n"
                      "    prop shadowOpacity float 0.5\n"
                      "    assign owner title\n"
                      "  end\n"
                      "  node LabelBMFont\n"
                      "    prop fntFile font \"" + scratch.file("digits.fnt") + "\"\n"
                      "    prop string string \"111\"\n"
                      "    prop width floatscale 100\n"
                      "    prop horizontalAlignment intlabel 1\n"
                      "    prop opacity opacity 99\n"
                      "    assign owner counter\n"
                      "  end\n"
                      "  node ControlButton\n"
                      "    prop tag int 5\n"
                      "    prop titleNormal string \"Go\"\n"
                      "    prop titleHighlighted string \"Going\"\n"
                      "    prop titleColorNormal color 10 20 30\n"
                      "    prop titleColorDisabled color 90 90 90\n"
                      "    prop titleFont font \"" + std::string(kSans) + "\"\n"
                      "    prop titleFontSize floatscale 18\n"
                      "    prop backgroundNormal frame \"\" \"" + white + "\"\n"
                      "    prop backgroundHighlighted frame \"\" \"" + white + "\"\n"
                      "    prop preferredSize size 120 40\n"
                      "    prop zoomOnTouchDown check false\n"
                      "    prop touchUpInside callback owner onGo\n"
                      "    prop touchDown callback owner onPress\n"
                      "    assign owner go\n"
                      "  end\n"
                      "end\n");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(reader->errors().empty()) << reader->errors().front();
    EXPECT_EQ(root->getChildrenCount(), 3u);
    reader->setResolutionScale(2);  // read again with "scaled" doubling the font size
    // The second read builds a new tree and assigns the owner's members again; the checks below
    // are on these nodes.
    root = read("screen.layout", varn_test::readFile(scratch.file("screen.layout")));
    ASSERT_NE(root, nullptr);

    auto* title = dynamic_cast<LabelTTF*>(owner.members["title"]);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Quest log");
    EXPECT_EQ(title->getFontName(), kSans);
    // A font name that reads back does not prove that the font loaded; a fallback atlas would mean
    // another font took its place.
    EXPECT_FALSE(title->getFontAtlas()->isFallback());
    // 12 marked "scaled", times the scale of 2.
    EXPECT_EQ(title->getFontSize(), 24);
    EXPECT_EQ(title->getDimensions(), Size(200, 40));
    EXPECT_EQ(title->getContentSize(), Size(200, 40));
    EXPECT_EQ(title->getHorizontalAlignment(), TextHAlignment::Right);
    EXPECT_EQ(title->getVerticalAlignment(), TextVAlignment::Center);
    EXPECT_EQ(title->getColor(), Color3B(250, 240, 10));
    EXPECT_EQ(title->getFontFillColor(), Color3B(1, 2, 3));
    EXPECT_TRUE(title->isStrokeEnabled());
    EXPECT_EQ(title->getStrokeColor(), Color3B(9, 8, 7));
    EXPECT_EQ(title->getStrokeSize(), 2);
    EXPECT_TRUE(title->isShadowEnabled());
    EXPECT_EQ(title->getShadowOffset(), Size(3, -4));
    EXPECT_EQ(title->getShadowOpacity(), 0.5f);
    EXPECT_EQ(title->lineCount(), 1u);

    auto* counter = dynamic_cast<LabelBMFont*>(owner.members["counter"]);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->getFntFile(), scratch.file("digits.fnt"));
    EXPECT_EQ(counter->getString(), "111");
    EXPECT_EQ(counter->glyphCount(), 3u);
    EXPECT_EQ(counter->getDimensions().width, 100);
    EXPECT_EQ(counter->getHorizontalAlignment(), TextHAlignment::Center);
    EXPECT_EQ(counter->getOpacity(), 99);

    auto* go = dynamic_cast<ControlButton*>(owner.members["go"]);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->getTitleForState(kControlStateNormal), "Go");
    EXPECT_EQ(go->getTitleForState(kControlStateHighlighted), "Going");
    EXPECT_EQ(go->getTitleForState(kControlStateSelected), "Go");  // falls back to normal
    EXPECT_EQ(go->getTitleColorForState(kControlStateNormal), Color3B(10, 20, 30));
    EXPECT_EQ(go->getTitleColorForState(kControlStateDisabled), Color3B(90, 90, 90));
    EXPECT_EQ(go->getTitleLabel()->getFontName(), kSans);
    EXPECT_EQ(go->getTitleLabel()->getFontSize(), 18);
    // The button is in its normal state, so its label shows the normal title and colour.
    EXPECT_EQ(go->getTitleLabel()->getString(), "Go");
    EXPECT_EQ(go->getTitleLabel()->getColor(), Color3B(10, 20, 30));
    ASSERT_NE(go->getBackgroundSprite(), nullptr);
    // Both states name the same image, yet each has a sprite of its own; the disabled state was
    // given none and shares the normal one.
    EXPECT_NE(go->getBackgroundSpriteForState(kControlStateHighlighted), go->getBackgroundSprite());
    EXPECT_EQ(go->getBackgroundSpriteForState(kControlStateDisabled), go->getBackgroundSprite());
    EXPECT_EQ(go->getPreferredSize(), Size(120, 40));
    EXPECT_EQ(go->getContentSize(), Size(120, 40));
    EXPECT_FALSE(go->getZoomOnTouchDown());

    // Each control event reaches its own callback, with the button as sender.
    go->sendActionsForControlEvents(kControlEventTouchDown);
    // Two events in one mask: touchUpInside runs onGo, while touchCancel has no callback in the
    // file and adds no entry.
    go->sendActionsForControlEvents(kControlEventTouchUpInside | kControlEventTouchCancel);
    // The number after "@" is the sender's tag, set by "prop tag int 5"; the order is that of the
    // two sends.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"onPress@5", "onGo@5"}));
    // Each name appears once although the file was read twice.
    EXPECT_EQ(reader->getOwnerCallbackNames(), (std::vector<std::string>{"onGo", "onPress"}));
}

TEST_F(LabelButtonLayouts, MistakesAreReportedWithTheirLineAndTheRestIsBuilt) {
    struct Case {
        const char* node;      // the class of the node under the root
        const char* property;  // line 4 of the file
        const char* logged;    // after "FILE:4: "
    };
    // The cases cover fonts and images that cannot be read, numbers out of range, a known property
    // given the wrong type, unknown property names, and a callback the owner does not have.
    const Case cases[] = {
        {"LabelTTF", "prop fontName font \"nowhere.ttf\"",
         "property 'fontName': cannot read the font 'nowhere.ttf' (the default font is used)"},
        {"LabelTTF", "prop horizontalAlignment intlabel 3",
         "property 'horizontalAlignment': 3 is not 0 (left), 1 (center) or 2 (right)"},
        {"LabelTTF", "prop verticalAlignment intlabel -1",
         "property 'verticalAlignment': -1 is not 0 (top), 1 (center) or 2 (bottom)"},
        {"LabelTTF", "prop fontSize floatscale 0", "property 'fontSize': the font size must be positive, not 0"},
        {"LabelTTF", "prop shadowOpacity float 2", "property 'shadowOpacity': 2 is outside 0 … 1"},
        {"LabelTTF", "prop string int 3", "class 'LabelTTF' has no int property 'string'"},
        {"LabelBMFont", "prop fntFile font \"absent.fnt\"", "property 'fntFile': cannot read the bitmap font 'absent.fnt'"},
        {"LabelBMFont", "prop fontName font \"a.ttf\"", "class 'LabelBMFont' has no font property 'fontName'"},
        {"ControlButton", "prop titleFont font \"nowhere.ttf\"",
         "property 'titleFont': cannot read the font 'nowhere.ttf' (the default font is used)"},
        {"ControlButton", "prop titlePressed string \"x\"", "class 'ControlButton' has no string property 'titlePressed'"},
        {"ControlButton", "prop onTap callback owner onTap", "class 'ControlButton' has no callback property 'onTap'"},
        {"ControlButton", "prop touchUpInside callback owner missing",
         "the callback 'missing' names nothing on the owner"},
        {"ControlButton", "prop backgroundNormal frame \"\" \"absent.png\"", "no sprite frame 'absent.png'"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // Leaves just this case's messages in the log, so the last line printed on a failure
        // belongs to it.
        capture.clear();
        const std::string name = "bad" + std::to_string(index++) + ".layout";
        Node* root = read(name, std::string("layout 1\nnode Node\n  node ") + c.node + "\n    " + c.property +
                                    "\n    prop tag int 4\n  end\nend\n");
        EXPECT_TRUE(capture.contains(scratch.file(name) + ":4: " + c.logged))
            << (capture.lines().empty() ? "(nothing logged)" : capture.lines().back());
        // One reader serves all the cases, so a count of 1 also shows that the error list starts
        // afresh with each read.
        EXPECT_EQ(reader->errors().size(), 1u);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getChildrenCount(), 1u);
        // The tag comes after the mistake, so finding 4 here means that reading went on past the
        // bad line.
        EXPECT_EQ(root->getChildren()[0]->getTag(), 4);  // the rest of the node is built
    }
    // Six LabelTTF, two LabelBMFont and five ControlButton cases make 13; adding a case means
    // raising this number.
    EXPECT_EQ(index, 13);
}

}  // namespace
