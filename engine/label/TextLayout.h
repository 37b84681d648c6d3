#pragma once
// Lays text out for the labels: lines broken at "\n" and, given a width, at
// the last space before the edge (Latin) or between any two characters
// (CJK); a word wider than the width breaks where it overflows. Lines are
// aligned horizontally inside the width and the block vertically inside the
// height. Coordinates are node space, origin bottom-left.
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace engine {

class Texture2D;

enum class TextHAlignment { Left = 0, Center = 1, Right = 2 };
enum class TextVAlignment { Top = 0, Center = 1, Bottom = 2 };

// One glyph of a font: how far it moves the pen and where its image sits
// relative to the pen on the baseline (y up).
struct GlyphInfo {
    float advance = 0;
    float left = 0, top = 0;       // image's top-left corner from the pen
    float width = 0, height = 0;   // image size (0 for blanks)
    Rect texRect;                  // image in its page, pixels from the page's top-left
    int page = -1;                 // -1: nothing to draw
};

// A font as the layout sees it (TrueType atlas or bitmap font).
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // The glyph of the code point; a font without it answers its own
    // replacement glyph.
    virtual const GlyphInfo& glyph(char32_t codePoint) = 0;
    virtual float kerning(char32_t /*left*/, char32_t /*right*/) { return 0; }
    virtual float lineHeight() const = 0;
    // Distance from the top of a line to its baseline.
    virtual float ascender() const = 0;
    virtual Texture2D* pageTexture(int page) = 0;
};

struct PlacedGlyph {
    char32_t codePoint = 0;
    Vec2 pen;  // pen position on the baseline
    const GlyphInfo* glyph = nullptr;
};

struct TextLayoutResult {
    std::vector<PlacedGlyph> glyphs;  // drawable glyphs only, in text order
    std::vector<float> lineWidths;
    Size size;                        // the content size
};

bool isCJKCodePoint(char32_t cp);

// `dimensions`: 0 width = no wrapping, size from the text; 0 height = the
// height of the lines.
void layoutText(const std::u32string& text, GlyphSource& font, Size dimensions, TextHAlignment hAlign,
                TextVAlignment vAlign, TextLayoutResult* out);

}  // namespace engine
