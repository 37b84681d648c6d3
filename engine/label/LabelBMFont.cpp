/*
 * Turns a parsed font description and its page images into the glyph table that labels lay out and
 * draw from. BMFont::get serves fonts from a process-wide map and runs load on a miss; load fills
 * pages_ before glyphs_, because each glyph is checked against the size of its page. A label holds
 * its font by reference and rebuilds its quads through updateContent whenever the font is
 * replaced.
 */
#include "engine/label/LabelBMFont.h"

#include <map>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {
// Keyed by the name as the caller wrote it, not by the resolved path, so two spellings of one file
// make two entries.
std::map<std::string, RefPtr<BMFont>>& fonts() {
    static std::map<std::string, RefPtr<BMFont>> cache;
    return cache;
}
}  // namespace

// A failed load is not cached, so the next call tries the file again. On success the map's RefPtr
// takes its own reference and the one from new is released, which leaves the map as sole owner
// until a label retains the font.
BMFont* BMFont::get(const std::string& fntFile) {
    auto found = fonts().find(fntFile);
    if (found != fonts().end()) return found->second.get();
    auto* font = new BMFont();
    if (!font->load(fntFile)) {
        font->release();
        return nullptr;
    }
    fonts()[fntFile] = RefPtr<BMFont>(font);
    font->release();
    return font;
}

void BMFont::purgeUnused() {
    for (auto it = fonts().begin(); it != fonts().end();) {
        // A count of 1 means that only the map still holds the font. erase returns the next
        // iterator, so the loop advances by hand in the other branch.
        if (it->second->referenceCount() == 1) it = fonts().erase(it);
        else ++it;
    }
}

bool BMFont::load(const std::string& fntFile) {
    FileUtils& files = FileUtils::instance();
    std::string path = files.fullPathForFilename(fntFile);
    std::string text = files.getStringFromFile(path);
    if (text.empty()) {
        log("LabelBMFont: cannot read the font file %s", fntFile.c_str());
        return false;
    }
    std::string error;
    if (!config_.parse(text, &error)) {
        log("LabelBMFont: %s: %s", fntFile.c_str(), error.c_str());
        return false;
    }
    if (config_.skippedChars > 0)
        log("LabelBMFont: %s: %zu characters left out (bad fields or pages)", fntFile.c_str(), config_.skippedChars);
    for (const std::string& page : config_.pages) {
        // Page names are resolved against the full path of the font file, so the images are looked
        // for beside it.
        std::string pagePath = FileUtils::fullPathFromRelativeFile(page, path);
        Texture2D* texture = TextureCache::instance().addImage(pagePath);
        if (!texture) {
            log("LabelBMFont: %s: cannot read the page image %s", fntFile.c_str(), page.c_str());
            return false;
        }
        // pages_ keeps the order of config_.pages, so a character's page number indexes it
        // directly.
        pages_.push_back(RefPtr<Texture2D>(texture));
    }
    for (const auto& [id, c] : config_.chars) {
        GlyphInfo g;
        g.advance = float(c.xAdvance);
        Texture2D* texture = pages_[size_t(c.page)].get();
        // Only what lies inside the page image is drawn.
        bool inside = c.x + c.width <= texture->pixelsWide() && c.y + c.height <= texture->pixelsHigh();
        // A rectangle may touch the edge: in a page 256 pixels wide, x 250 with width 6 passes and
        // width 7 does not. A character that fails keeps its advance but gets no image.
        if (inside && c.width > 0 && c.height > 0) {
            g.page = c.page;
            g.texRect = Rect(float(c.x), float(c.y), float(c.width), float(c.height));
            g.width = float(c.width);
            g.height = float(c.height);
            g.left = float(c.xOffset);
            // yOffset counts down from the line's top, while top counts up from the baseline: base
            // 26 and yOffset 6 give top 20.
            g.top = float(config_.base - c.yOffset);
        }
        glyphs_[id] = g;
    }
    // U+FFFD is preferred over "?". The pointer stays valid because glyphs_ is not changed after
    // this, and an unordered_map does not move its elements.
    for (char32_t r : {char32_t(0xFFFD), char32_t('?')}) {
        auto it = glyphs_.find(r);
        if (it != glyphs_.end()) { replacement_ = &it->second; break; }
    }
    return true;
}

const GlyphInfo& BMFont::glyph(char32_t codePoint) {
    auto it = glyphs_.find(codePoint);
    if (it != glyphs_.end()) return it->second;
    return replacement_ ? *replacement_ : blank_;
}

float BMFont::kerning(char32_t left, char32_t right) {
    if (config_.kernings.empty()) return 0;
    auto it = config_.kernings.find({left, right});
    return it == config_.kernings.end() ? 0 : float(it->second);
}

Texture2D* BMFont::pageTexture(int page) {
    if (page < 0 || size_t(page) >= pages_.size()) return nullptr;
    return pages_[size_t(page)].get();
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile) {
    return create(text, fntFile, 0, TextHAlignment::Left);
}

LabelBMFont* LabelBMFont::create(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment) {
    auto* label = new LabelBMFont();
    if (!label->initWithString(text, fntFile, width, alignment)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool LabelBMFont::initWithString(const std::string& text, const std::string& fntFile, float width,
                                 TextHAlignment alignment) {
    // The font comes first, since without it there is nothing to lay out; the update below then
    // uses the new text, width and alignment together.
    if (!setFntFile(fntFile)) return false;
    text_ = text;
    dimensions_ = Size(width > 0 ? width : 0, 0);
    hAlign_ = alignment;
    updateContent();
    return true;
}

// When the new font cannot be loaded, the label keeps its former font and name unchanged.
bool LabelBMFont::setFntFile(const std::string& fntFile) {
    BMFont* font = BMFont::get(fntFile);
    if (!font) return false;
    font_ = RefPtr<BMFont>(font);
    fntFile_ = fntFile;
    updateContent();
    return true;
}

}  // namespace engine
