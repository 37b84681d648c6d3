// Text layout against a font of known metrics, the kerning the TrueType
// atlas keeps (against FreeType asked directly), and labels that lay their
// text out only when something that shapes it changes.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/label/FontAtlas.h"
#include "engine/label/KerningCache.h"
#include "engine/label/LabelBase.h"
#include "engine/label/TextLayout.h"
#include "engine/label/Utf8.h"

namespace {

using namespace engine;

// Every character 10 wide (its image 8 wide), "AV" kerned by -2; the calls
// are counted.
class FixedFont : public GlyphSource {
public:
    FixedFont() {
        glyph_.advance = 10;
        glyph_.width = 8;
        glyph_.height = 8;
        glyph_.page = 0;
        blank_.advance = 10;
    }
    const GlyphInfo& glyph(char32_t cp) override {
        ++glyphCalls;
        return cp == ' ' ? blank_ : glyph_;
    }
    float kerning(char32_t left, char32_t right) override { return left == 'A' && right == 'V' ? -2.f : 0.f; }
    float lineHeight() const override { return 20; }
    float ascender() const override { return 16; }
    Texture2D* pageTexture(int) override { return nullptr; }
    int glyphCalls = 0;

private:
    GlyphInfo glyph_, blank_;
};

std::string pensOf(const TextLayoutResult& r) {
    std::string out;
    for (const PlacedGlyph& g : r.glyphs) {
        appendUtf8(g.codePoint, &out);
        out += "@" + std::to_string(int(g.pen.x)) + "," + std::to_string(int(g.pen.y)) + " ";
    }
    return out;
}

TEST(TextLayout, LinesBreakAndGlyphsLandWhereTheMetricsSay) {
    struct Case {
        const char* text;
        float width;
        std::vector<float> lineWidths;
        const char* pens;  // x,y of each drawn glyph (baseline y: height - 16 - 20 per line)
    };
    const Case cases[] = {
        {"AV", 0, {18}, "A@0,4 V@8,4 "},
        {"ab cd", 35, {20, 20}, "a@0,24 b@10,24 c@0,4 d@10,4 "},       // after the space
        {"abcdef", 25, {20, 20, 20}, "a@0,44 b@10,44 c@0,24 d@10,24 e@0,4 f@10,4 "},  // inside a word
        {"a bcd", 35, {10, 30}, "a@0,24 b@0,4 c@10,4 d@20,4 "},        // the started word moves down
        {"a\n\nb", 0, {10, 0, 10}, "a@0,44 b@0,4 "},
        {"ab   cd", 25, {20, 20}, "a@0,24 b@10,24 c@0,4 d@10,4 "},    // spaces before a break add no width
        {"", 0, {0}, ""},
    };
    for (const Case& c : cases) {
        FixedFont font;
        TextLayoutResult r;
        layoutText(decodeUtf8(c.text), font, Size(c.width, 0), TextHAlignment::Left, TextVAlignment::Top, &r);
        EXPECT_EQ(r.lineWidths, c.lineWidths) << c.text;
        EXPECT_EQ(pensOf(r), c.pens) << c.text;
    }
}

TEST(KerningCache, KeepsWhatIsStoredWhateverItsSizeOrCharacters) {
    KerningCache cache;
    int32_t amount = 0;
    uint32_t index = 0;
    EXPECT_FALSE(cache.findPair('A', 'V', &amount));
    EXPECT_FALSE(cache.findIndex('A', &index));
    struct Pair { char32_t left, right; int32_t amount; };
    const Pair pairs[] = {
        {'A', 'V', -128}, {'T', 'o', 0}, {'a', 'b', 40000}, {'a', 'c', INT16_MIN}, {0x4E2D, 'A', -70},
        {'A', 0x4E2D, 1 << 20},
    };
    for (const Pair& p : pairs) cache.storePair(p.left, p.right, p.amount);
    for (const Pair& p : pairs) {
        ASSERT_TRUE(cache.findPair(p.left, p.right, &amount)) << p.left << "," << p.right;
        EXPECT_EQ(amount, p.amount) << p.left << "," << p.right;
    }
    EXPECT_FALSE(cache.findPair('V', 'A', &amount)) << "pairs are ordered";
    for (char32_t cp : {char32_t('A'), char32_t(0x4E2D)}) cache.storeIndex(cp, uint32_t(cp) + 7);
    ASSERT_TRUE(cache.findIndex(0x4E2D, &index));
    EXPECT_EQ(index, 0x4E2Du + 7);
    // Past its bound the map starts again; table entries stay, and a table
    // entry whose value was in the map reads as not stored.
    for (uint32_t i = 0; i < KerningCache::kMaxEntries; ++i) cache.storePair(0x10000 + i, 'x', 1);
    EXPECT_TRUE(cache.findPair('A', 'V', &amount));
    EXPECT_EQ(amount, -128);
    EXPECT_FALSE(cache.findPair('a', 'b', &amount));
    EXPECT_FALSE(cache.findPair(0x10000, 'x', &amount));
    EXPECT_TRUE(cache.findPair(0x10000 + KerningCache::kMaxEntries - 1, 'x', &amount));
}

const char* const kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(FontAtlasKerning, KeptPairsAreWhatFreeTypeAnswers) {
    FontAtlas* atlas = FontAtlas::get(kSans, 24);
    ASSERT_NE(atlas, nullptr);
    ASSERT_FALSE(atlas->isFallback());
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, kSans, 0, &face), 0);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    FT_Set_Char_Size(face, 0, 24 * 64, 72, 72);
    const std::u32string text = U"AVATAR To Wo Ly ÅV Ǻv";
    int kerned = 0;
    for (int round = 0; round < 2; ++round) {  // the second round reads the cache
        for (size_t i = 0; i + 1 < text.size(); ++i) {
            FT_Vector k{0, 0};
            FT_Get_Kerning(face, FT_Get_Char_Index(face, text[i]), FT_Get_Char_Index(face, text[i + 1]),
                           FT_KERNING_DEFAULT, &k);
            EXPECT_EQ(atlas->kerning(text[i], text[i + 1]), float(k.x) / 64.f) << round << ": " << i;
            kerned += k.x != 0;
        }
    }
    EXPECT_GT(kerned, 4) << "the font kerns these pairs: the comparison means something";
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

// A label over the fixed font, to count its layouts.
class CountingLabel : public LabelBase {
public:
    static CountingLabel* make() {
        auto* label = new CountingLabel();
        label->autorelease();
        return label;
    }
    FixedFont font;

protected:
    GlyphSource* glyphSource() override { return &font; }
};

TEST(LabelRelayout, OnlyChangesToWhatShapesTheTextLayItOutAgain) {
    RefPtr<CountingLabel> label(CountingLabel::make());
    label->setString("ab cd");
    ASSERT_EQ(label->font.glyphCalls, 5);
    label->setString("ab cd");
    label->setDimensions(Size());
    label->setDimensions(Size(-5, -1));  // read as no dimensions: the same
    label->setHorizontalAlignment(TextHAlignment::Left);
    label->setVerticalAlignment(TextVAlignment::Top);
    EXPECT_EQ(label->font.glyphCalls, 5) << "nothing changed: nothing laid out";
    struct Change { const char* what; std::function<void()> apply; };
    const Change changes[] = {
        {"text", [&] { label->setString("ab ce"); }},
        {"width", [&] { label->setDimensions(Size(25, 0)); }},
        {"height", [&] { label->setDimensions(Size(25, 50)); }},
        {"horizontal alignment", [&] { label->setHorizontalAlignment(TextHAlignment::Right); }},
        {"vertical alignment", [&] { label->setVerticalAlignment(TextVAlignment::Bottom); }},
    };
    for (const Change& c : changes) {
        int before = label->font.glyphCalls;
        c.apply();
        EXPECT_EQ(label->font.glyphCalls, before + 5) << c.what;
    }
    EXPECT_EQ(label->lineCount(), 2u);
}

}  // namespace
