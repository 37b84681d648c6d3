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

// The width of a line: up to the end of its last glyph that is not a space.
float lineWidth(const std::vector<Item>& items, size_t begin, size_t end) {
    for (size_t i = end; i-- > begin;) {
        if (!isSpace(items[i].cp)) return items[i].x + items[i].glyph->advance;
    }
    return 0;
}

}  // namespace

void layoutText(const std::u32string& text, GlyphSource& font, Size dimensions, TextHAlignment hAlign,
                TextVAlignment vAlign, TextLayoutResult* out) {
    out->glyphs.clear();
    out->lineWidths.clear();
    const float maxWidth = dimensions.width > 0 ? dimensions.width : 0;
    // Every line's items in one list, each line from its start to the next
    // one's; kept from call to call for their memory.
    thread_local std::vector<Item> items;
    thread_local std::vector<size_t> lineStarts;
    items.clear();
    lineStarts.assign(1, 0);
    float pen = 0;
    char32_t previous = 0;
    for (char32_t cp : text) {
        if (cp == '\n') {
            lineStarts.push_back(items.size());
            pen = 0;
            previous = 0;
            continue;
        }
        if (cp == '\r') continue;
        const GlyphInfo& g = font.glyph(cp);
        if (previous) pen += font.kerning(previous, cp);
        const size_t lineStart = lineStarts.back();
        const size_t lineSize = items.size() - lineStart;
        if (maxWidth > 0 && lineSize > 0 && !isSpace(cp) && pen + g.advance > maxWidth) {
            // Break: after the last space of a Latin word, else before this character.
            size_t breakAt = lineSize;
            if (!isCJKCodePoint(cp)) {
                for (size_t i = lineSize; i-- > 0;) {
                    const char32_t before = items[lineStart + i].cp;
                    if (isSpace(before)) { breakAt = i + 1; break; }
                    if (isCJKCodePoint(before)) { breakAt = i + 1; break; }
                }
                if (breakAt == 0) breakAt = lineSize;
            }
            // What follows the break starts the next line, moved to its start.
            const size_t carriedStart = lineStart + breakAt;
            const bool carried = carriedStart < items.size();
            float shift = carried ? items[carriedStart].x : 0;
            for (size_t i = carriedStart; i < items.size(); ++i) items[i].x -= shift;
            pen -= shift;
            if (!carried) pen = 0;
            lineStarts.push_back(carriedStart);
        }
        // Spaces that start a wrapped line take no room.
        if (maxWidth > 0 && isSpace(cp) && items.size() == lineStarts.back() && lineStarts.size() > 1) {
            previous = 0;
            continue;
        }
        items.push_back({cp, pen, &g});
        pen += g.advance;
        previous = cp;
    }
    const size_t lineCount = lineStarts.size();
    auto lineEnd = [&](size_t l) { return l + 1 < lineCount ? lineStarts[l + 1] : items.size(); };

    float widest = 0;
    for (size_t l = 0; l < lineCount; ++l) {
        out->lineWidths.push_back(lineWidth(items, lineStarts[l], lineEnd(l)));
        widest = std::max(widest, out->lineWidths.back());
    }
    const bool empty = text.empty();
    const float lineHeight = font.lineHeight();
    const float blockHeight = empty ? 0 : lineHeight * float(lineCount);
    out->size.width = maxWidth > 0 ? maxWidth : widest;
    out->size.height = dimensions.height > 0 ? dimensions.height : blockHeight;
    const float boxWidth = out->size.width;
    float top = out->size.height;
    if (vAlign == TextVAlignment::Center) top -= (out->size.height - blockHeight) / 2;
    else if (vAlign == TextVAlignment::Bottom) top -= out->size.height - blockHeight;

    for (size_t l = 0; l < lineCount; ++l) {
        float offset = 0;
        float w = out->lineWidths[l];
        if (hAlign == TextHAlignment::Center) offset = (boxWidth - w) / 2;
        else if (hAlign == TextHAlignment::Right) offset = boxWidth - w;
        float baseline = top - float(l) * lineHeight - font.ascender();
        for (size_t i = lineStarts[l]; i < lineEnd(l); ++i) {
            const Item& item = items[i];
            if (item.glyph->page < 0 || item.glyph->width <= 0) continue;
            out->glyphs.push_back({item.cp, Vec2(offset + item.x, baseline), item.glyph});
        }
    }
}

}  // namespace engine
