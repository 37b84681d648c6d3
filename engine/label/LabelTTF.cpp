/*
 * Draws text from a shared FontAtlas, with an optional outline and shadow as extra quads behind
 * the glyphs. Changes of font, size, stroke or shadow go through updateContent, which calls back
 * into buildQuads. The layer numbers tie buildQuads to layerColor: 0 is the shadow, 1 the outline
 * and 2 the glyph itself. A new font name or size is kept only once its atlas has been obtained,
 * so a failed change leaves the label as it was.
 */
#include "engine/label/LabelTTF.h"

#include <algorithm>

#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/renderer/gl/GLRenderer.h"

namespace engine {

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
    return create(text, fontName, fontSize, Size(), TextHAlignment::Left, TextVAlignment::Top);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    auto* label = new LabelTTF();
    if (!label->initWithString(text, fontName, fontSize, dimensions, hAlign, vAlign)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign) {
    fontName_ = fontName;
    // Zero, negative and NaN sizes all fail the test and become 12.
    fontSize_ = fontSize > 0 ? fontSize : 12;
    atlas_ = RefPtr<FontAtlas>(FontAtlas::get(fontName_, fontSize_));
    if (!atlas_) return false;
    // The fields are set directly, not through the setters, so the text is laid out once.
    text_ = text;
    dimensions_ = Size(std::max(0.f, dimensions.width), std::max(0.f, dimensions.height));
    hAlign_ = hAlign;
    vAlign_ = vAlign;
    updateContent();
    return true;
}

void LabelTTF::setFontName(const std::string& fontName) {
    if (fontName == fontName_) return;
    if (FontAtlas* atlas = FontAtlas::get(fontName, fontSize_)) {
        fontName_ = fontName;
        atlas_ = RefPtr<FontAtlas>(atlas);
        updateContent();
    }
}

void LabelTTF::setFontSize(float size) {
    // Written as a negated test so that NaN is turned away too.
    if (!(size > 0) || size == fontSize_) return;
    if (FontAtlas* atlas = FontAtlas::get(fontName_, size)) {
        fontSize_ = size;
        atlas_ = RefPtr<FontAtlas>(atlas);
        updateContent();
    }
}

void LabelTTF::enableShadow(const Size& offset, float opacity, float blur) {
    shadow_ = true;
    shadowOffset_ = offset;
    // layerColor scales an 8-bit opacity by this, so a value above 1 could overflow the byte.
    shadowOpacity_ = std::clamp(opacity, 0.f, 1.f);
    shadowBlur_ = std::max(0.f, blur);
    updateContent();
}

void LabelTTF::disableShadow() {
    if (!shadow_) return;
    shadow_ = false;
    updateContent();
}

void LabelTTF::enableStroke(const Color3B& color, float size) {
    strokeColor_ = color;
    strokeSize_ = std::clamp(size, 0.f, 64.f);
    updateContent();
}

void LabelTTF::disableStroke() {
    if (strokeSize_ <= 0) return;
    strokeSize_ = 0;
    updateContent();
}

// Needs no new layout: draw asks layerColor each time and rebuilds the vertices when the colours
// differ.
void LabelTTF::setFontFillColor(const Color3B& color) { fillColor_ = color; }

void LabelTTF::buildQuads(const TextLayoutResult& layout, std::vector<Quad>* quads) {
    FontAtlas* atlas = atlas_.get();
    // The outline glyphs first, so that every page a layer needs exists
    // before the page sizes are read.
    std::vector<const GlyphInfo*> outlines, shadows;
    if (strokeSize_ > 0) {
        // One entry per placed glyph in the same order, since the quad loop below pairs them by
        // index.
        for (const PlacedGlyph& placed : layout.glyphs)
            outlines.push_back(&atlas->outlineGlyph(placed.codePoint, strokeSize_));
    }
    // A blurred shadow draws the blurred image of what it is the shadow of.
    if (shadow_ && shadowBlur_ > 0) {
        for (const PlacedGlyph& placed : layout.glyphs)
            shadows.push_back(&atlas->blurredGlyph(placed.codePoint, strokeSize_, shadowBlur_));
    }
    const Size page(kFontAtlasPageSize, kFontAtlasPageSize);
    Vec2 shadowOffset(shadowOffset_.width, shadowOffset_.height);
    // The quads come out glyph by glyph; the sort in updateContent then moves every shadow below
    // every outline, so a glyph's shadow cannot cover its neighbour.
    for (size_t i = 0; i < layout.glyphs.size(); ++i) {
        const PlacedGlyph& placed = layout.glyphs[i];
        // With a stroke the body is the widened shape, so a sharp shadow takes in the outline as
        // well.
        const GlyphInfo& body = strokeSize_ > 0 ? *outlines[i] : *placed.glyph;
        const GlyphInfo& shade = shadows.empty() ? body : *shadows[i];
        if (shadow_ && shade.page >= 0) quads->push_back(glyphQuad(placed, shade, 0, shadowOffset, page));
        if (strokeSize_ > 0 && body.page >= 0) quads->push_back(glyphQuad(placed, body, 1, Vec2(), page));
        quads->push_back(glyphQuad(placed, *placed.glyph, 2, Vec2(), page));
    }
}

Color4B LabelTTF::layerColor(int layer) const {
    // Premultiplied: the alpha-only glyph pages scale the whole colour.
    Color3B d = getDisplayedColor();
    uint8_t o = getDisplayedOpacity();
    auto mul = [](unsigned a, unsigned b) { return uint8_t(a * b / 255); };
    switch (layer) {
        // The shadow is black and ignores the displayed colour; opacity 255 with a shadow opacity
        // of 0.5 gives alpha 128.
        case 0: return Color4B(0, 0, 0, uint8_t(float(o) * shadowOpacity_ + 0.5f));
        case 1: return Color4B(mul(strokeColor_.r, o), mul(strokeColor_.g, o), mul(strokeColor_.b, o), o);
        default:
            // The fill is tinted first, then premultiplied: fill 200, tint 128 and opacity 128
            // give 100, then 50.
            return Color4B(mul(mul(fillColor_.r, d.r), o), mul(mul(fillColor_.g, d.g), o),
                           mul(mul(fillColor_.b, d.b), o), o);
    }
}

RenderHandle LabelTTF::program() const {
    // The pages hold alpha only, so the colour has to come from the vertices, which calls for a
    // program of its own.
    return GLRenderer::handleOf(GLProgramCache::instance().programForKey(kProgramGlyphA8));
}

}  // namespace engine
