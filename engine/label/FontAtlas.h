#pragma once
// TrueType glyphs through FreeType, rendered on demand into a shared glyph
// atlas: one atlas per font file and pixel size, holding the plain glyphs
// and their outlines (for stroked labels) in alpha-only pages of
// kFontAtlasPageSize pixels; a full page is followed by a new one. Every
// label of one font and size draws from the same pages, so they batch.
//
// Fonts are read through the file utilities (so from packages too). A font
// that cannot be read falls back to the default font, with a log line.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/label/KerningCache.h"
#include "engine/label/TextLayout.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

constexpr int kFontAtlasPageSize = 512;
constexpr float kMaxGlyphBlur = 16;

class FontAtlas : public Ref, public GlyphSource {
public:
    ~FontAtlas() override;

    // The shared atlas of `fontFile` at `pixelSize` (not autoreleased: the
    // cache keeps it; callers retain what they hold). Null only when neither
    // the font nor the default font can be read.
    static FontAtlas* get(const std::string& fontFile, float pixelSize);
    // Drops the atlases no label holds any more.
    static void purgeUnused();
    // The font used when a named font cannot be read. By default the first
    // of the platform's usual sans-serif fonts that exists.
    static void setDefaultFontFile(const std::string& path);
    static std::string defaultFontFile();

    const std::string& fontFile() const { return fontFile_; }  // the file really used
    bool isFallback() const { return fallback_; }
    // True when the font itself draws `codePoint` (glyph() draws a
    // replacement box for the others).
    bool hasGlyph(char32_t codePoint) const;
    float pixelSize() const { return pixelSize_; }

    // GlyphSource
    const GlyphInfo& glyph(char32_t codePoint) override;
    float kerning(char32_t left, char32_t right) override;
    float lineHeight() const override { return lineHeight_; }
    float ascender() const override { return ascender_; }
    Texture2D* pageTexture(int page) override;

    // The glyph grown by an outline of `outline` pixels (its image is the
    // filled, widened shape), positioned relative to the same pen.
    const GlyphInfo& outlineGlyph(char32_t codePoint, float outline);
    // That glyph (with its outline, if any) blurred by a Gaussian of about
    // `blur` pixels' reach (at most kMaxGlyphBlur), its image grown by the
    // reach on every side: a soft shadow.
    const GlyphInfo& blurredGlyph(char32_t codePoint, float outline, float blur);

    size_t pageCount() const { return pages_.size(); }
    // A8 pixels of a page, rows top to bottom (the font baker writes them out).
    const std::vector<uint8_t>* pagePixels(int page) const {
        return page >= 0 && size_t(page) < pages_.size() ? &pages_[size_t(page)].pixels : nullptr;
    }
    size_t glyphCount() const { return glyphs_.size(); }
    // Sends pages changed since the last upload to GL.
    void uploadDirtyPages();

private:
    struct Face;
    struct Page {
        std::vector<uint8_t> pixels;  // A8, rows top to bottom
        RefPtr<Texture2D> texture;
        int shelfX = 1, shelfY = 1, shelfHeight = 0;
        bool dirty = true;
    };

    FontAtlas() = default;
    bool open(const std::string& file, float pixelSize);
    GlyphInfo render(char32_t codePoint, float outline, float blur);
    uint32_t glyphIndex(char32_t codePoint);  // through the cache
    bool place(int width, int height, int* page, int* x, int* y);

    std::unique_ptr<Face> face_;
    std::string fontFile_;
    bool fallback_ = false;
    float pixelSize_ = 0;
    float lineHeight_ = 0, ascender_ = 0;
    std::vector<Page> pages_;
    // code point | outline (1/64 px) << 32 | blur (1/4 px) << 48
    std::unordered_map<uint64_t, GlyphInfo> glyphs_;
    static constexpr char32_t kDirectGlyphs = 128;
    std::array<const GlyphInfo*, kDirectGlyphs> directGlyphs_{};  // ASCII without outline or blur, in glyphs_
    KerningCache kernings_;
};

}  // namespace engine
