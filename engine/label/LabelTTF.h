#pragma once
// A TrueType text label. Its glyphs come from the shared atlas of its font
// and size (FontAtlas), so labels of one font and size draw from the same
// pages. The font name is a font file found through the file utilities; a
// name that names no readable font falls back to the default font.
//
// Colour: the glyphs take the fill colour times the displayed colour and
// the displayed opacity; the outline (enableStroke) and the shadow
// (enableShadow: black at the given opacity, moved by the offset) are drawn
// under them.
#include <string>

#include "engine/base/Ref.h"
#include "engine/label/FontAtlas.h"
#include "engine/label/LabelBase.h"

namespace engine {

class LabelTTF : public LabelBase {
public:
    // Autoreleased; null only when no font at all can be read.
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
    static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                            const Size& dimensions, TextHAlignment hAlign,
                            TextVAlignment vAlign = TextVAlignment::Top);
    bool initWithString(const std::string& text, const std::string& fontName, float fontSize,
                        const Size& dimensions, TextHAlignment hAlign, TextVAlignment vAlign);

    void setFontName(const std::string& fontName);
    const std::string& getFontName() const { return fontName_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }

    // Shadow: black, moved by `offset`, at `opacity` (0 … 1) of the label's
    // opacity, softened by a blur of `blur` pixels (0 for a sharp shadow; at
    // most kMaxGlyphBlur).
    void enableShadow(const Size& offset, float opacity, float blur);
    void disableShadow();
    bool isShadowEnabled() const { return shadow_; }
    const Size& getShadowOffset() const { return shadowOffset_; }
    float getShadowOpacity() const { return shadowOpacity_; }
    float getShadowBlur() const { return shadowBlur_; }
    // Outline of `size` pixels around every glyph, in `color`.
    void enableStroke(const Color3B& color, float size);
    void disableStroke();
    bool isStrokeEnabled() const { return strokeSize_ > 0; }
    const Color3B& getStrokeColor() const { return strokeColor_; }
    float getStrokeSize() const { return strokeSize_; }
    void setFontFillColor(const Color3B& color);
    const Color3B& getFontFillColor() const { return fillColor_; }

    FontAtlas* getFontAtlas() const { return atlas_.get(); }

protected:
    LabelTTF() = default;
    GlyphSource* glyphSource() override { return atlas_.get(); }
    void buildQuads(const TextLayoutResult& layout, std::vector<Quad>* quads) override;
    Color4B layerColor(int layer) const override;
    RenderHandle program() const override;

private:
    RefPtr<FontAtlas> atlas_;
    std::string fontName_;
    float fontSize_ = 12;
    bool shadow_ = false;
    Size shadowOffset_;
    float shadowOpacity_ = 0, shadowBlur_ = 0;
    float strokeSize_ = 0;
    Color3B strokeColor_ = Color3B::black();
    Color3B fillColor_ = Color3B::white();
};

}  // namespace engine
