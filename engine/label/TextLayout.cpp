/*
 * Breaks text into lines and places each drawable glyph relative to a bottom-left origin.
 * layoutText first walks the code points with a pen, moving an overflowing tail to a new line; it
 * then measures the lines, settles the content size, and only then places glyphs, since alignment
 * needs every line's width and the line count. Item positions stay relative to their own line
 * until that last pass.
 */
#include "engine/label/TextLayout.h"

#include <algorithm>

namespace engine {

bool isCJKCodePoint(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) ||    // radicals, kana, CJK unified ideographs
           (cp >= 0xAC00 && cp <= 0xD7AF) ||    // Hangul syllables
           (cp >= 0xF900 && cp <= 0xFAFF) ||    // compatibility ideographs
           (cp >= 0xFE30 && cp <= 0xFE4F) ||    // compatibility forms
           (cp >= 0xFF00 && cp <= 0xFFEF) ||    // full-width forms
           (cp >= 0x20000 && cp <= 0x2FFFF);    // supplementary ideographs
}

namespace {

bool isSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

struct Item {
    char32_t cp;
    float x;
    const GlyphInfo* glyph;
};

using Line = std::vector<Item>;

// Scans back over trailing spaces, so they don't count when a line is centred or right-aligned. An
// empty or all-space line measures 0.
float lineWidth(const Line& line) {
    for (size_t i = line.size(); i-- > 0;) {
        if (!isSpace(line[i].cp)) return line[i].x + line[i].glyph->advance;
    }
    return 0;
}

}  // namespace

void layoutText(const std::u32string& text, GlyphSource& font, Size dimensions, TextHAlignment hAlign,
                TextVAlignment vAlign, TextLayoutResult* out) {
    out->glyphs.clear();
    out->lineWidths.clear();
    // 0 stands for no wrapping from here on, so a negative width behaves like 0.
    const float maxWidth = dimensions.width > 0 ? dimensions.width : 0;
    std::vector<Line> lines(1);
    float pen = 0;
    char32_t previous = 0;
    for (char32_t cp : text) {
        if (cp == '\n') {
            lines.emplace_back();
            pen = 0;
            previous = 0;
            continue;
        }
        if (cp == '\r') continue;
        // The result keeps pointers to these glyphs, so the font must leave them in place for as
        // long as the result is used.
        const GlyphInfo& g = font.glyph(cp);
        if (previous) pen += font.kerning(previous, cp);
        Line& line = lines.back();
        // Spaces never cause a break; they may hang over the edge. The check for a non-empty line
        // lets a character wider than maxWidth still get a line.
        if (maxWidth > 0 && !line.empty() && !isSpace(cp) && pen + g.advance > maxWidth) {
            // Break: after the last space of a Latin word, else before this character.
            size_t breakAt = line.size();
            if (!isCJKCodePoint(cp)) {
                for (size_t i = line.size(); i-- > 0;) {
                    if (isSpace(line[i].cp)) { breakAt = i + 1; break; }
                    if (isCJKCodePoint(line[i].cp)) { breakAt = i + 1; break; }
                }
                if (breakAt == 0) breakAt = line.size();
            }
            // With width 50 and advances of 10, "abc defg" overflows at "e" (50 + 10 > 50): "d" is
            // carried, its x goes from 40 to 0 and the pen from 50 to 10.
            Line carried(line.begin() + std::ptrdiff_t(breakAt), line.end());
            line.resize(breakAt);
            float shift = carried.empty() ? 0 : carried.front().x;
            for (Item& item : carried) item.x -= shift;
            pen -= shift;
            if (carried.empty()) pen = 0;
            lines.push_back(std::move(carried));
        }
        // Spaces that start a wrapped line take no room.
        if (maxWidth > 0 && isSpace(cp) && lines.back().empty() && lines.size() > 1) {
            previous = 0;
            continue;
        }
        lines.back().push_back({cp, pen, &g});
        pen += g.advance;
        previous = cp;
    }

    float widest = 0;
    for (const Line& line : lines) {
        out->lineWidths.push_back(lineWidth(line));
        widest = std::max(widest, out->lineWidths.back());
    }
    const bool empty = text.empty();
    const float lineHeight = font.lineHeight();
    const float blockHeight = empty ? 0 : lineHeight * float(lines.size());
    out->size.width = maxWidth > 0 ? maxWidth : widest;
    out->size.height = dimensions.height > 0 ? dimensions.height : blockHeight;
    const float boxWidth = out->size.width;
    float top = out->size.height;
    // For height 100 and a block of 60, top is 100, 80 when centred and 60 at the bottom.
    if (vAlign == TextVAlignment::Center) top -= (out->size.height - blockHeight) / 2;
    else if (vAlign == TextVAlignment::Bottom) top -= out->size.height - blockHeight;

    for (size_t l = 0; l < lines.size(); ++l) {
        float offset = 0;
        float w = out->lineWidths[l];
        if (hAlign == TextHAlignment::Center) offset = (boxWidth - w) / 2;
        else if (hAlign == TextHAlignment::Right) offset = boxWidth - w;
        float baseline = top - float(l) * lineHeight - font.ascender();
        for (const Item& item : lines[l]) {
            // Blanks have already moved the pen, so skipping them leaves no gap in the spacing.
            if (item.glyph->page < 0 || item.glyph->width <= 0) continue;
            out->glyphs.push_back({item.cp, Vec2(offset + item.x, baseline), item.glyph});
        }
    }
}

}  // namespace engine
