#pragma once
// The text ".fnt" bitmap-font format: one tag per line ("info", "common",
// "page", "chars", "char", "kernings", "kerning") followed by key=value
// pairs, string values in double quotes.
//
//   common lineHeight=32 base=26 scaleW=256 scaleH=256 pages=1
//   page id=0 file="font.png"
//   char id=65 x=2 y=2 width=18 height=20 xoffset=0 yoffset=6 xadvance=19 page=0
//   kerning first=65 second=86 amount=-2
//
// parse() checks what drawing relies on: a "common" line, at least one page
// and every page id below the page count with a file, characters that name
// an existing page, sizes and positions inside 0 … 65535, code points up to
// U+10FFFF. Characters that break a rule are left out (and counted);
// missing pages fail the whole file.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct BMFontChar {
    int x = 0, y = 0, width = 0, height = 0;
    int xOffset = 0, yOffset = 0, xAdvance = 0;
    int page = 0;
};

struct BMFontConfiguration {
    std::string face;
    int size = 0;
    int lineHeight = 0;
    int base = 0;
    int scaleW = 0, scaleH = 0;
    std::vector<std::string> pages;  // file names, relative to the .fnt file
    std::unordered_map<char32_t, BMFontChar> chars;
    std::map<std::pair<char32_t, char32_t>, int> kernings;
    size_t skippedChars = 0;

    // False with the reason in `error` when the file cannot be used.
    bool parse(const std::string& text, std::string* error);
};

}  // namespace engine
