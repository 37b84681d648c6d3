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
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FntWriter.h"
#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/label/FontAtlas.h"
#include "engine/label/Utf8.h"
#include "engine/platform/FileUtils.h"

namespace {

const char* const kUsage =
    "usage: varn-font FONT.ttf --chars CHARS.txt --size PX -o OUT.fnt\n"
    "  Bakes the characters of CHARS.txt (UTF-8) from the TrueType font at PX pixels\n"
    "  into OUT.fnt and its page images OUT_0.png, OUT_1.png ... beside it.\n";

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

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
    std::string font, chars, out;
    float size = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option. It captures i by reference and advances it, so the
        // loop does not see the value again as an option or a font. With nothing left it ends the
        // program with status 2.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "varn-font: %s needs a value\n%s", name, kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--chars") {
            chars = value("--chars");
        } else if (a == "--size") {
            // Text that is not a number becomes 0 here and is turned away by the size test after
            // the loop.
            size = float(std::atof(value("--size")));
        } else if (a == "-o") {
            out = value("-o");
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
    // Written as !(size > 0) so that NaN is refused along with zero and negative sizes.
    if (font.empty() || chars.empty() || out.empty() || !(size > 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (size > 256) return fail("a size of at most 256 pixels, not " + std::to_string(size));
    if (!isFile(font)) return fail("cannot read the font " + font);
    std::string text = engine::FileUtils::instance().getStringFromFile(chars);
    if (text.empty()) return fail("no characters in " + chars + " (missing or empty)");

    // The default-font fallback would bake another font than asked: refuse it.
    engine::FontAtlas* atlas = engine::FontAtlas::get(font, size);
    if (!atlas || atlas->isFallback()) return fail(font + " is not a TrueType or OpenType font");

    // The set drops repeats and fixes the order in which glyphs are requested below, by ascending
    // code point, whatever their order in the text.
    std::set<char32_t> set;
    set.insert(' ');
    for (char32_t cp : engine::decodeUtf8(text))
        if (cp != '\n' && cp != '\r' && cp != engine::kReplacementCharacter) set.insert(cp);

    engine::BMFontConfiguration config;
    config.face = baseName(font);
    // The fraction is dropped here, while the atlas was asked for the size as given: 32.5 is
    // recorded as 32.
    config.size = int(size);
    config.lineHeight = int(std::lround(atlas->lineHeight()));
    config.base = int(std::lround(atlas->ascender()));
    config.scaleW = config.scaleH = engine::kFontAtlasPageSize;
    // All glyphs are requested before the page loop further down, so that the page count and
    // pixels read there take in the whole character set.
    for (char32_t cp : set) {
        const engine::GlyphInfo& g = atlas->glyph(cp);
        engine::BMFontChar c;
        c.xAdvance = int(std::lround(g.advance));
        // A glyph without a page has no image: its record keeps the advance and leaves the other
        // fields at their defaults.
        if (g.page >= 0) {
            c.x = int(g.texRect.origin.x);
            c.y = int(g.texRect.origin.y);
            c.width = int(g.width);
            c.height = int(g.height);
            c.xOffset = int(g.left);
            // Turns a height above the baseline into a distance down from the top of the line:
            // with a base of 40 and a top of 30 the glyph starts 10 pixels down. It uses the
            // rounded base, the same number the file states.
            c.yOffset = config.base - int(g.top);
            c.page = g.page;
        }
        config.chars[cp] = c;
    }
    // The ending is removed only when something precedes it: "ui.fnt" gives "ui" and pages
    // "ui_0.png", "ui_1.png", while a bare ".fnt" is kept whole.
    std::string stem = out.size() > 4 && out.compare(out.size() - 4, 4, ".fnt") == 0 ? out.substr(0, out.size() - 4) : out;
    const int S = engine::kFontAtlasPageSize;
    for (size_t p = 0; p < atlas->pageCount(); ++p) {
        const std::vector<uint8_t>* a8 = atlas->pagePixels(int(p));
        std::vector<uint8_t> rgba(size_t(S) * size_t(S) * 4);
        for (size_t i = 0; i < size_t(S) * size_t(S); ++i) {
            // Colour is white even where coverage is 0; the atlas byte goes into alpha alone.
            rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
            rgba[i * 4 + 3] = (*a8)[i];
        }
        std::string page = stem + "_" + std::to_string(p) + ".png";
        if (!engine::savePNG(page, rgba.data(), S, S, 4, false)) return fail("cannot write " + page);
        // Bare names, since the images lie in the same folder as the font file. Pushing them in
        // page order keeps the list in step with the page numbers stored in the characters.
        config.pages.push_back(baseName(page));
    }
    std::string fnt = varn_font::formatBMFont(config);
    // Written last, so that a page that fails to save ends the run before a font file naming it is
    // written.
    if (!engine::FileUtils::writeFileAtomically(out, fnt.data(), fnt.size())) return fail("cannot write " + out);
    std::printf("varn-font: %zu characters on %zu page(s) written to %s\n", config.chars.size(), config.pages.size(),
                out.c_str());
    return 0;
}
