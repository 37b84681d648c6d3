#pragma once
// A bitmap-font label: the glyphs are rectangles of the font's page images,
// described by a text ".fnt" file (BMFontConfiguration), both read through
// the file utilities (so from packages too). Colour and opacity tint the
// page images as they tint sprites. A character the font lacks draws the
// font's U+FFFD or "?" when it has one, else nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/label/BMFontConfiguration.h"
#include "engine/label/LabelBase.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

// A parsed .fnt file with its page textures, shared by the labels using it.
class BMFont : public Ref, public GlyphSource {
public:
    // Shared per file (the cache keeps it); null, with a log line naming the
    // file and the reason, when the file or a page image cannot be read.
    static BMFont* get(const std::string& fntFile);
    static void purgeUnused();

    const BMFontConfiguration& configuration() const { return config_; }
    const GlyphInfo& glyph(char32_t codePoint) override;
    float kerning(char32_t left, char32_t right) override;
    float lineHeight() const override { return float(config_.lineHeight); }
    float ascender() const override { return float(config_.base); }
    Texture2D* pageTexture(int page) override;

private:
    BMFont() = default;
    bool load(const std::string& fntFile);

    BMFontConfiguration config_;
    std::vector<RefPtr<Texture2D>> pages_;
    std::unordered_map<char32_t, GlyphInfo> glyphs_;
    GlyphInfo blank_;
    const GlyphInfo* replacement_ = nullptr;
};

class LabelBMFont : public LabelBase {
public:
    // Autoreleased, with no font yet: it draws nothing until setFntFile.
    static LabelBMFont* create();
    // Autoreleased; null when the font cannot be loaded.
    static LabelBMFont* create(const std::string& text, const std::string& fntFile);
    static LabelBMFont* create(const std::string& text, const std::string& fntFile, float width,
                               TextHAlignment alignment = TextHAlignment::Left);
    bool initWithString(const std::string& text, const std::string& fntFile, float width, TextHAlignment alignment);

    bool setFntFile(const std::string& fntFile);
    const std::string& getFntFile() const { return fntFile_; }
    // Wrapping width (0: none) and the alignment of the lines.
    void setWidth(float width) { setDimensions(Size(width, 0)); }
    void setAlignment(TextHAlignment alignment) { setHorizontalAlignment(alignment); }
    BMFont* getFont() const { return font_.get(); }

protected:
    LabelBMFont() = default;
    GlyphSource* glyphSource() override { return font_.get(); }

private:
    RefPtr<BMFont> font_;
    std::string fntFile_;
};

}  // namespace engine
