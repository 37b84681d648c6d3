// TrueType and bitmap-font labels drawn headless and read back as pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/GLTestSupport.h"
#include "engine/label/FontAtlas.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/label/Utf8.h"

namespace render_test {
namespace {

using namespace engine;

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCJK = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool empty() const { return maxX < 0; }
    int width() const { return empty() ? 0 : maxX - minX + 1; }
    int height() const { return empty() ? 0 : maxY - minY + 1; }
};

class LabelDrawing : public GLSession {
protected:
    void TearDown() override {
        GLSession::TearDown();
        BMFont::purgeUnused();
        FontAtlas::purgeUnused();
    }
    // Pixels brighter than `threshold` in any channel, over the whole frame.
    Box ink(int threshold = 60) const {
        Box b;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                Color4B c = pixel(x, y);
                if (std::max({c.r, c.g, c.b}) > threshold) {
                    b.minX = std::min(b.minX, x); b.maxX = std::max(b.maxX, x);
                    b.minY = std::min(b.minY, y); b.maxY = std::max(b.maxY, y);
                }
            }
        return b;
    }
    LabelTTF* place(LabelTTF* label, float x, float y) {
        EXPECT_NE(label, nullptr);
        if (!label) return nullptr;
        label->setAnchorPoint(Vec2(0, 0));
        label->setPosition(x, y);
        scene->addChild(label);
        return label;
    }
};

TEST_F(LabelDrawing, GlyphsLandInsideTheLaidOutBox) {
    LabelTTF* label = place(LabelTTF::create("Hello", kSans, 24), 20, 100);
    ASSERT_NE(label, nullptr);
    frame();
    Size size = label->getContentSize();
    EXPECT_EQ(label->glyphCount(), 5u);
    EXPECT_GT(size.width, 40);
    EXPECT_NEAR(size.height, label->getFontAtlas()->lineHeight(), 0.01);
    Box b = ink();
    ASSERT_FALSE(b.empty());
    EXPECT_GE(b.minX, 20);
    EXPECT_LE(b.minX, 24);
    EXPECT_LE(b.maxX, 20 + int(size.width) + 1);
    EXPECT_GE(b.maxX, 20 + int(size.width) - 4);
    EXPECT_GE(b.minY, 100);
    EXPECT_LE(b.maxY, 100 + int(size.height));
    EXPECT_EQ(drawCalls(), 1u);
}

TEST_F(LabelDrawing, LinesBreakAtNewlinesAndSpacesAndBetweenCJKCharacters) {
    struct Case { const char* text; const char* font; float width; size_t lines; };
    const Case cases[] = {
        {"one\ntwo", kSans, 0, 2},
        {"one two three", kSans, 70, 3},       // each word fits alone, no two do
        {"onetwothreefour", kSans, 60, 0},     // one long word breaks where it overflows (0: at least 2 lines)
        {"\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe7\xac\xa6\xe6\xb5\x8b\xe8\xaf\x95", kCJK, 61, 2},  // 6 ideographs of 20 px, 3 per line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LabelTTF* label = LabelTTF::create(c.text, c.font, 20, Size(c.width, 0), TextHAlignment::Left);
        ASSERT_NE(label, nullptr);
        if (c.lines > 0) { EXPECT_EQ(label->lineCount(), c.lines); }
        EXPECT_GE(label->lineCount(), 2u);
        if (c.width > 0) {
            for (size_t l = 0; l < label->lineCount(); ++l) EXPECT_LE(label->lineWidth(l), c.width);
        }
        const size_t lines = label->lineCount();
        float lh = label->getFontAtlas()->lineHeight();
        EXPECT_NEAR(label->getContentSize().height, lh * float(lines), 0.01);
        place(label, 0, 0);
        frame();
        Box b = ink();
        ASSERT_FALSE(b.empty());
        if (c.width > 0) { EXPECT_LE(b.maxX, int(c.width)); }
        // The ink spans the lines: more than one line height less one.
        EXPECT_GT(b.height(), int(lh * float(lines - 1)));
        label->removeFromParent();
    }
}

TEST_F(LabelDrawing, AlignmentPlacesTheBlockInsideTheDimensions) {
    struct Case { TextHAlignment h; TextVAlignment v; int expectLeft, expectRight, expectBottom, expectTop; };
    // Box 200 x 120 at (20, 20); -1 means "not checked".
    const Case cases[] = {
        {TextHAlignment::Left, TextVAlignment::Top, 20, -1, -1, 140},
        {TextHAlignment::Right, TextVAlignment::Bottom, -1, 220, 20, -1},
    };
    for (const Case& c : cases) {
        LabelTTF* label = place(LabelTTF::create("Wide", kSans, 24, Size(200, 120), c.h, c.v), 20, 20);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getContentSize(), Size(200, 120));
        frame();
        Box b = ink();
        ASSERT_FALSE(b.empty());
        if (c.expectLeft >= 0) { EXPECT_NEAR(b.minX, c.expectLeft, 3); }
        if (c.expectRight >= 0) { EXPECT_NEAR(b.maxX, c.expectRight, 3); }
        if (c.expectTop >= 0) { EXPECT_NEAR(b.maxY, c.expectTop, 8); }       // below the ascender
        if (c.expectBottom >= 0) { EXPECT_NEAR(b.minY, c.expectBottom, 8); }  // above the descender
        if (c.expectTop >= 0) { EXPECT_GT(b.minY, 100); }
        if (c.expectBottom >= 0) { EXPECT_LT(b.maxY, 60); }
        label->removeFromParent();
    }
    LabelTTF* centred = place(LabelTTF::create("Mid", kSans, 24, Size(200, 120), TextHAlignment::Center,
                                               TextVAlignment::Center), 20, 20);
    frame();
    Box b = ink();
    EXPECT_NEAR((b.minX + b.maxX) / 2.0, 120, 3);
    EXPECT_NEAR((b.minY + b.maxY) / 2.0, 80, 6);
    centred->removeFromParent();
}

TEST_F(LabelDrawing, StrokeAndShadowWidenTheInkInOneDrawCall) {
    LabelTTF* plain = place(LabelTTF::create("Ab", kSans, 32), 40, 100);
    frame();
    Box p = ink(30);
    plain->enableStroke(Color3B(255, 0, 0), 3);
    frame();
    Box s = ink(30);
    EXPECT_GE(s.width(), p.width() + 5);
    EXPECT_GE(s.height(), p.height() + 5);
    EXPECT_EQ(drawCalls(), 1u);  // outline and glyphs share the page
    // The outline is red, the body white.
    bool red = false;
    for (int x = s.minX; x <= s.maxX && !red; ++x) {
        Color4B c = pixel(x, (s.minY + s.maxY) / 2);
        red = c.r > 200 && c.g < 60;
    }
    EXPECT_TRUE(red);
    plain->disableStroke();
    plain->enableShadow(Size(6, -6), 1.0f, 0);
    frame();
    Box sh = ink(30);
    // A black shadow adds no ink; it hides the right/bottom background only.
    EXPECT_EQ(sh.width(), p.width());
    // On a grey background the shadow darkens pixels right of and below the glyphs.
    Director::getInstance()->getRenderer()->setClearColor(Color4F(0.5f, 0.5f, 0.5f, 1));
    frame();
    bool darker = false;
    for (int x = p.maxX + 1; x <= p.maxX + 6 && !darker; ++x)
        for (int y = p.minY - 6; y < p.minY && !darker; ++y) darker = pixel(x, y).r < 60;
    EXPECT_TRUE(darker);
    Director::getInstance()->getRenderer()->setClearColor(Color4F(0, 0, 0, 1));
    plain->disableShadow();
    frame();
    EXPECT_EQ(ink(30).width(), p.width());
}

// A shadow's blur softens its edges: past the sharp shadow's edge it still
// darkens the background, inside it stays black.
TEST_F(LabelDrawing, ShadowBlurSoftensTheShadowsEdges) {
    LabelTTF* label = place(LabelTTF::create("\xe2\x96\x88", kSans, 40), 60, 120);  // a full block
    frame();
    const Box b = ink(30);
    ASSERT_FALSE(b.empty());
    Director::getInstance()->getRenderer()->setClearColor(Color4F(0.5f, 0.5f, 0.5f, 1));
    const int cy = (b.minY + b.maxY) / 2 - 40;  // the shadow's middle row
    const struct {
        float blur;
        bool softEdge;
    } cases[] = {{0, false}, {6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blur);
        label->enableShadow(Size(40, -40), 1.0f, c.blur);
        EXPECT_FLOAT_EQ(label->getShadowBlur(), c.blur);
        frame();
        const int grey = pixel(b.maxX + 40 + 12, cy).r;  // well past any edge
        EXPECT_NEAR(grey, 128, 2);
        EXPECT_LT(pixel((b.minX + b.maxX) / 2 + 40, cy).r, 20) << "the shadow's middle is black";
        const int outside = pixel(b.maxX + 40 + 2, cy).r;  // just past the sharp edge
        if (c.softEdge) EXPECT_LT(outside, grey - 12);
        else EXPECT_NEAR(outside, grey, 2);
    }
    Director::getInstance()->getRenderer()->setClearColor(Color4F(0, 0, 0, 1));
}

TEST_F(LabelDrawing, ColourOpacityAndFillColourCascadeFromTheParent) {
    Node* parent = Node::create();
    parent->setCascadeColorEnabled(true);
    parent->setCascadeOpacityEnabled(true);
    scene->addChild(parent);
    LabelTTF* label = LabelTTF::create("\xe2\x96\x88", kSans, 40);  // a full block: solid ink
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(50, 100);
    parent->addChild(label);
    frame();
    Box b = ink();
    ASSERT_FALSE(b.empty());
    int cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
    EXPECT_TRUE(near(pixel(cx, cy), Color4B(255, 255, 255, 255), 3));
    parent->setColor(Color3B(255, 0, 0));
    frame();
    EXPECT_TRUE(near(pixel(cx, cy), Color4B(255, 0, 0, 255), 3));
    parent->setOpacity(128);
    frame();
    EXPECT_TRUE(near(pixel(cx, cy), Color4B(128, 0, 0, 255), 3));
    parent->setColor(Color3B(255, 255, 255));
    parent->setOpacity(255);
    label->setFontFillColor(Color3B(0, 255, 0));
    frame();
    EXPECT_TRUE(near(pixel(cx, cy), Color4B(0, 255, 0, 255), 3));
}

TEST_F(LabelDrawing, LabelsOfOneFontAndSizeShareOneAtlasPage) {
    LabelTTF* a = place(LabelTTF::create("first", kSans, 18), 10, 10);
    LabelTTF* b = place(LabelTTF::create("second", kSans, 18), 10, 60);
    LabelTTF* other = LabelTTF::create("third", kSans, 30);
    ASSERT_TRUE(a && b && other);
    EXPECT_EQ(a->getFontAtlas(), b->getFontAtlas());
    EXPECT_NE(a->getFontAtlas(), other->getFontAtlas());
    EXPECT_EQ(a->getFontAtlas()->pageCount(), 1u);
}

TEST_F(LabelDrawing, CJKTextDrawsAndAMissingGlyphDrawsTheReplacement) {
    LabelTTF* cjk = place(LabelTTF::create("\xe4\xb8\xad\xe6\x96\x87", kCJK, 32), 20, 150);
    frame();
    Box b = ink();
    ASSERT_FALSE(b.empty());
    EXPECT_GT(b.width(), 50);
    EXPECT_EQ(cjk->glyphCount(), 2u);
    cjk->removeFromParent();
    // DejaVu has no ideographs: each draws the font's replacement glyph.
    LabelTTF* missing = place(LabelTTF::create("\xe4\xb8\xad", kSans, 32), 20, 150);
    frame();
    EXPECT_EQ(missing->glyphCount(), 1u);
    EXPECT_FALSE(ink().empty());
}

TEST_F(LabelDrawing, BadInputGivesClearResultsAndNoCrash) {
    varn_test::LogCapture logs;
    LabelTTF* fallback = LabelTTF::create("x", "no/such/font.ttf", 20);
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->getFontAtlas()->isFallback());
    EXPECT_TRUE(logs.contains("no/such/font.ttf"));
    EXPECT_EQ(fallback->glyphCount(), 1u);

    LabelTTF* empty = place(LabelTTF::create("", kSans, 20), 10, 10);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_EQ(empty->glyphCount(), 0u);
    frame();
    EXPECT_TRUE(ink().empty());
    EXPECT_EQ(drawCalls(), 0u);

    // Invalid UTF-8: a stray continuation byte, a truncated sequence (in the
    // middle and at the end) and a surrogate each become one U+FFFD; an
    // overlong form is an invalid lead and a stray byte: two.
    const std::string bad = std::string("a\x80") + "b\xe4\xb8" + "\xc0\xaf" + "\xed\xa0\x80" + "\xe4";
    std::u32string decoded = decodeUtf8(bad);
    const std::u32string expected = {'a', 0xFFFD, 'b', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD};
    EXPECT_EQ(decoded, expected);
    empty->setString(bad);
    EXPECT_EQ(empty->glyphCount(), expected.size());

    std::string huge(100000, 'w');
    empty->setString(huge);
    EXPECT_EQ(empty->glyphCount(), 100000u);
    empty->setDimensions(Size(200, 0));
    EXPECT_GT(empty->lineCount(), 1000u);
    frame();
}

// --- bitmap fonts ---------------------------------------------------------

class BitmapFontDrawing : public LabelDrawing {
protected:
    // A 32 x 16 page: 'A' is a red 8 x 8 block at (0, 0), 'B' a green one at
    // (8, 0), '?' a blue one at (16, 0).
    std::string writeFont(const std::string& extraLines = "", const std::string& pageLine = "page id=0 file=\"page.png\"\n") {
        std::vector<uint8_t> rgba(32 * 16 * 4, 0);
        auto block = [&](int x0, Color4B c) {
            for (int y = 0; y < 8; ++y)
                for (int x = x0; x < x0 + 8; ++x) {
                    uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
                    p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
                }
        };
        block(0, Color4B(255, 0, 0, 255));
        block(8, Color4B(0, 255, 0, 255));
        block(16, Color4B(0, 0, 255, 255));
        writePNG("page.png", 32, 16, rgba);
        std::string fnt = "info face=\"t\" size=8\ncommon lineHeight=10 base=8 scaleW=32 scaleH=16 pages=1\n" + pageLine +
                          "chars count=3\n"
                          "char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n"
                          "char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n"
                          "char id=63 x=16 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n" +
                          extraLines;
        scratch.write("font.fnt", fnt);
        return scratch.file("font.fnt");
    }
};

TEST_F(BitmapFontDrawing, TextMatchesItsAtlas) {
    LabelBMFont* label = LabelBMFont::create("AB", writeFont("kerning first=65 second=66 amount=2\n"));
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(100, 100);
    scene->addChild(label);
    frame();
    EXPECT_EQ(label->getContentSize(), Size(22, 10));
    // Line top is 110, baseline 102: each block spans y 102..110.
    EXPECT_TRUE(near(pixel(104, 106), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(pixel(109, 106), Color4B(0, 0, 0, 255)));      // gap after the A
    EXPECT_TRUE(near(pixel(111, 106), Color4B(0, 0, 0, 255)));      // kerning moved the B right by 2
    EXPECT_TRUE(near(pixel(113, 106), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(near(pixel(104, 101), Color4B(0, 0, 0, 255)));
    // A character the font lacks draws its "?"; colour tints like a sprite.
    label->setString("Z");
    label->setColor(Color3B(0, 0, 128));
    frame();
    EXPECT_TRUE(near(pixel(104, 106), Color4B(0, 0, 128, 255)));
    EXPECT_EQ(drawCalls(), 1u);
}

TEST_F(BitmapFontDrawing, BadFilesFailOrLeaveTheBadCharactersOut) {
    varn_test::LogCapture logs;
    EXPECT_EQ(LabelBMFont::create("A", scratch.file("absent.fnt")), nullptr);
    EXPECT_TRUE(logs.contains("absent.fnt"));
    // No page line for the declared page.
    EXPECT_EQ(LabelBMFont::create("A", writeFont("", "")), nullptr);
    EXPECT_TRUE(logs.contains("page 0 has no page line"));
    BMFont::purgeUnused();
    // A page image that is not there.
    EXPECT_EQ(LabelBMFont::create("A", writeFont("", "page id=0 file=\"gone.png\"\n")), nullptr);
    EXPECT_TRUE(logs.contains("gone.png"));
    BMFont::purgeUnused();
    // Out of range: a code point past U+10FFFF, a page that does not exist, a
    // rectangle outside the image, a negative size.
    LabelBMFont* label = LabelBMFont::create(
        "CDE", writeFont("char id=1114112 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n"
                         "char id=67 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=3\n"
                         "char id=68 x=30 y=10 width=8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n"
                         "char id=69 x=0 y=0 width=-8 height=8 xoffset=0 yoffset=0 xadvance=10 page=0\n"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getFont()->configuration().skippedChars, 3u);
    EXPECT_EQ(label->getFont()->configuration().chars.size(), 4u);  // A, B, ?, and D (kept, not drawn)
    // C and E fall back to "?", D lies outside the page and draws nothing.
    EXPECT_EQ(label->glyphCount(), 2u);
}

}  // namespace
}  // namespace render_test
