// varn-font: bakes a bitmap font from a TrueType file, so content makers
// need no outside program:
//   varn-font FONT.ttf --chars CHARS.txt --size PX -o OUT.fnt
// CHARS.txt is UTF-8 text holding the characters the game uses (line breaks
// ignored, repeats counted once; the space is always included). Writes
// OUT.fnt and one page image beside it per atlas page (OUT_0.png, ...):
// white glyphs whose alpha is the coverage (labels tint them). Exit status 0
// on success, 1 on bad input, 2 on usage.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "FntWriter.h"
#include "OutputFiles.h"
#include "engine/image/Image.h"
#include "engine/label/FontAtlas.h"
#include "engine/platform/FileUtils.h"

namespace {

const char* const kUsage =
    "usage: varn-font FONT.ttf --chars CHARS.txt --size PX -o OUT.fnt [--force] [--quiet]\n"
    "  Bakes the characters of CHARS.txt (UTF-8) from the TrueType font at PX pixels\n"
    "  into OUT.fnt and its page images OUT_0.png, OUT_1.png ... beside it, all of\n"
    "  them or none. Existing files are kept unless --force; the output may not be\n"
    "  the font or the characters file. Characters the font lacks are left out with\n"
    "  a warning; CHARS.txt must be valid UTF-8.\n"
    "  Exit status: 0 written, 1 bad input or a refused output, 2 bad usage.\n";

// Returns the exit status for bad input, so main can report and leave in one statement. Usage
// errors return 2 without coming through here.
int fail(const std::string& message) {
    std::fprintf(stderr, "varn-font: %s\n", message.c_str());
    return 1;
}

// Follows symbolic links; a folder or a missing path gives false.
bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The code points of UTF-8 text with the byte offset each starts at; false
// with the offset of the first byte that is not UTF-8 (a stray continuation
// byte, a cut sequence, an overlong form, a surrogate, beyond U+10FFFF).
bool decodeStrictUtf8(const std::string& text, std::map<char32_t, size_t>* firstSeen, size_t* badOffset) {
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = b[i];
        size_t length;
        char32_t cp, least;
        if (c < 0x80) length = 1, cp = c, least = 0;
        else if ((c & 0xE0) == 0xC0) length = 2, cp = c & 0x1F, least = 0x80;
        else if ((c & 0xF0) == 0xE0) length = 3, cp = c & 0x0F, least = 0x800;
        else if ((c & 0xF8) == 0xF0) length = 4, cp = c & 0x07, least = 0x10000;
        else {
            *badOffset = i;
            return false;
        }
        if (i + length > n) {
            *badOffset = i;
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) {
                *badOffset = i;
                return false;
            }
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            *badOffset = i;
            return false;
        }
        firstSeen->emplace(cp, i);
        i += length;
    }
    return true;
}

std::string describe(char32_t cp) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", unsigned(cp));
    return buffer;
}

}  // namespace

int main(int argc, char** argv) {
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-font", kUsage)) return 0;
    std::string font, chars, out;
    float size = 0;
    bool force = false, quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "varn-font: %s needs a value\n%s", name, kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--chars") {
            chars = value("--chars");
        } else if (a == "--size") {
            size = float(std::atof(value("--size")));
        } else if (a == "-o") {
            out = value("-o");
        } else if (a == "--force") {
            force = true;
        } else if (a == "--quiet") {
            quiet = true;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "varn-font: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else if (font.empty()) {
            font = a;
        } else {
            std::fprintf(stderr, "varn-font: one font only (%s)\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (font.empty() || chars.empty() || out.empty() || !(size > 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (size > 256) return fail("a size of at most 256 pixels, not " + std::to_string(size));
    if (!isFile(font)) return fail("cannot read the font " + font);
    // The output names are known before the baking; the page count is not,
    // so the first page stands for them until then.
    const std::string stem =
        out.size() > 4 && out.compare(out.size() - 4, 4, ".fnt") == 0 ? out.substr(0, out.size() - 4) : out;
    const std::string folder = varn_output::folderOf(out);
    auto pageName = [&](size_t p) { return varn_output::nameOf(stem) + "_" + std::to_string(p) + ".png"; };
    std::string error;
    {
        varn_output::OutputSet early(folder, force);
        early.addInput(font);
        early.addInput(chars);
        early.add(varn_output::nameOf(out));
        early.add(pageName(0));
        if (!early.check(&error)) return fail(error + "; nothing written");
    }
    if (!isFile(chars)) return fail("cannot read the characters file " + chars);
    std::string text = engine::FileUtils::instance().getStringFromFile(chars);
    if (text.empty()) return fail("no characters in " + chars + " (an empty file)");
    std::map<char32_t, size_t> firstSeen;  // code point -> byte offset in CHARS
    size_t bad = 0;
    if (!decodeStrictUtf8(text, &firstSeen, &bad))
        return fail(chars + ": not UTF-8 at byte " + std::to_string(bad) + "; nothing written");

    // The default-font fallback would bake another font than asked: refuse it.
    engine::FontAtlas* atlas = engine::FontAtlas::get(font, size);
    if (!atlas || atlas->isFallback()) return fail(font + " is not a TrueType or OpenType font");

    std::vector<char32_t> set = {' '};
    size_t lacking = 0;
    for (const auto& entry : firstSeen) {
        const char32_t cp = entry.first;
        if (cp == '\n' || cp == '\r' || cp == ' ') continue;
        if (!atlas->hasGlyph(cp)) {
            std::fprintf(stderr, "varn-font: warning: %s has no glyph for %s (byte %zu of %s); left out\n", font.c_str(),
                         describe(cp).c_str(), entry.second, chars.c_str());
            ++lacking;
            continue;
        }
        set.push_back(cp);
    }
    std::sort(set.begin(), set.end());

    engine::BMFontConfiguration config;
    config.face = varn_output::nameOf(font);
    config.size = int(size);
    config.lineHeight = int(std::lround(atlas->lineHeight()));
    config.base = int(std::lround(atlas->ascender()));
    config.scaleW = config.scaleH = engine::kFontAtlasPageSize;
    for (char32_t cp : set) {
        const engine::GlyphInfo& g = atlas->glyph(cp);
        engine::BMFontChar c;
        c.xAdvance = int(std::lround(g.advance));
        if (g.page >= 0) {
            c.x = int(g.texRect.origin.x);
            c.y = int(g.texRect.origin.y);
            c.width = int(g.width);
            c.height = int(g.height);
            c.xOffset = int(g.left);
            c.yOffset = config.base - int(g.top);
            c.page = g.page;
        }
        config.chars[cp] = c;
    }
    const int S = engine::kFontAtlasPageSize;
    std::vector<std::vector<uint8_t>> pages;
    for (size_t p = 0; p < atlas->pageCount(); ++p) {
        const std::vector<uint8_t>* a8 = atlas->pagePixels(int(p));
        std::vector<uint8_t> rgba(size_t(S) * size_t(S) * 4);
        for (size_t i = 0; i < size_t(S) * size_t(S); ++i) {
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = (*a8)[i];
        }
        std::vector<uint8_t> png;
        if (!engine::encodePNG(rgba.data(), S, S, 4, size_t(S) * 4, &png)) return fail("cannot encode page " + std::to_string(p));
        pages.push_back(std::move(png));
        config.pages.push_back(pageName(p));
    }
    const std::string fnt = varn_font::formatBMFont(config);

    // The .fnt first, then its pages: all of them, or none.
    varn_output::OutputSet outputs(folder, force);
    outputs.addInput(font);
    outputs.addInput(chars);
    outputs.add(varn_output::nameOf(out));
    for (size_t p = 0; p < pages.size(); ++p) outputs.add(pageName(p));
    if (!outputs.check(&error)) return fail(error + "; nothing written");
    bool ok = outputs.write(0, fnt.data(), fnt.size(), &error);
    for (size_t p = 0; ok && p < pages.size(); ++p) ok = outputs.write(p + 1, pages[p].data(), pages[p].size(), &error);
    if (!ok || !outputs.commit(&error)) return fail(error + "; nothing written");
    if (!quiet)
        std::printf("varn-font: %zu characters on %zu page(s) written to %s%s\n", config.chars.size(),
                    config.pages.size(), out.c_str(),
                    lacking ? (" (" + std::to_string(lacking) + " left out)").c_str() : "");
    return 0;
}
