#pragma once
// What the text labels share: the text, its layout (dimensions, alignment),
// and drawing the glyph quads with the displayed colour and opacity (so
// colour and opacity cascade from the parent as they do to sprites). The
// quads of one page go out in one submit; with the glyphs on one page a
// whole label is one submit. World-space vertices are kept while the
// transform and the colours stay the same.
#include <array>
#include <string>
#include <vector>

#include "engine/label/TextLayout.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

class LabelBase : public Node {
public:
    virtual void setString(const std::string& text);
    const std::string& getString() const { return text_; }

    void setDimensions(const Size& dimensions);
    const Size& getDimensions() const { return dimensions_; }
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return vAlign_; }

    // Number of code points drawn (blanks excluded) and of lines.
    size_t glyphCount() const { return layout_.glyphs.size(); }
    size_t lineCount() const { return layout_.lineWidths.size(); }
    float lineWidth(size_t line) const { return line < layout_.lineWidths.size() ? layout_.lineWidths[line] : 0; }

    void draw(Renderer& renderer, const AffineTransform& world) override;

protected:
    LabelBase();
    ~LabelBase() override;

    // Quads are grouped in layers drawn in order (shadow, outline, glyph).
    struct Quad {
        Rect rect;      // node space
        Rect uv;        // 0 … 1, v from the top
        int page;
        int layer;
    };
    virtual GlyphSource* glyphSource() = 0;
    // Appends the quads of the laid-out text (one per glyph by default).
    virtual void buildQuads(const TextLayoutResult& layout, std::vector<Quad>* quads);
    // Colour of a layer's vertices, from the displayed colour and opacity.
    virtual Color4B layerColor(int layer) const;
    virtual RenderHandle program() const { return 0; }
    virtual BlendFunc blend() const { return BlendFunc::alphaPremultiplied(); }
    // Texture size in pixels of a page (for the texture coordinates).
    Size pageSize(int page);

    // Lays the text out again and rebuilds the quads.
    void updateContent();
    static Quad glyphQuad(const PlacedGlyph& placed, const GlyphInfo& g, int layer, Vec2 offset, Size page);

    std::string text_;
    Size dimensions_;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    TextLayoutResult layout_;

private:
    std::u32string codePoints_;        // the text decoded (kept for its memory)
    std::vector<Quad> quads_;          // sorted by layer, then page
    std::vector<RenderVertex> world_;  // the quads in world space
    AffineTransform cachedWorld_;
    using LayerColors = std::array<Color4B, 3>;
    bool isLaidOut() const;

    LayerColors cachedColors_;
    bool worldDirty_ = true;
};

}  // namespace engine
