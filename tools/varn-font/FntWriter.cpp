/*
 * Turns a bitmap-font configuration into text, appending one line per record to a string that the
 * caller then writes out. The order is fixed: info, common, the pages, the characters and, if
 * there are any, the kernings. Page ids are positions in the page list, so each character's page
 * number must index that list.
 */
#include "FntWriter.h"

#include <map>

namespace varn_font {

using engine::BMFontChar;
using engine::BMFontConfiguration;

std::string formatBMFont(const BMFontConfiguration& c) {
    std::string out;
    out += "info face=\"" + c.face + "\" size=" + std::to_string(c.size) +
           " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1\n";
    out += "common lineHeight=" + std::to_string(c.lineHeight) + " base=" + std::to_string(c.base) +
           " scaleW=" + std::to_string(c.scaleW) + " scaleH=" + std::to_string(c.scaleH) +
           " pages=" + std::to_string(c.pages.size()) + " packed=0\n";
    for (size_t i = 0; i < c.pages.size(); ++i)
        out += "page id=" + std::to_string(i) + " file=\"" + c.pages[i] + "\"\n";
    // Copied into an ordered map so that characters come out by ascending code point, however the
    // configuration stores them; the count line is taken from the same copy.
    std::map<char32_t, BMFontChar> sorted(c.chars.begin(), c.chars.end());
    out += "chars count=" + std::to_string(sorted.size()) + "\n";
    for (const auto& [id, ch] : sorted) {
        out += "char id=" + std::to_string(uint32_t(id)) + " x=" + std::to_string(ch.x) + " y=" + std::to_string(ch.y) +
               " width=" + std::to_string(ch.width) + " height=" + std::to_string(ch.height) +
               " xoffset=" + std::to_string(ch.xOffset) + " yoffset=" + std::to_string(ch.yOffset) +
               " xadvance=" + std::to_string(ch.xAdvance) + " page=" + std::to_string(ch.page) + " chnl=15\n";
    }
    // With no pairs the whole section is left out, count line included.
    if (!c.kernings.empty()) {
        out += "kernings count=" + std::to_string(c.kernings.size()) + "\n";
        for (const auto& [pair, amount] : c.kernings)
            out += "kerning first=" + std::to_string(uint32_t(pair.first)) + " second=" +
                   std::to_string(uint32_t(pair.second)) + " amount=" + std::to_string(amount) + "\n";
    }
    return out;
}

}  // namespace varn_font
