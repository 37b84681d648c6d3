/*
 * Turns a label's text into textured quads and submits them page by page. The setters store a
 * value and call updateContent, which decodes the text, lays it out with the subclass's glyph
 * source and rebuilds the sorted quads. draw reads those quads and recomputes their vertices only
 * when something they depend on has changed. world_ holds four vertices per quad in the order of
 * quads_, so code that changes quads_ must also set worldDirty_.
 */
#include "engine/label/LabelBase.h"

#include <algorithm>

#include "engine/label/Utf8.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine {

LabelBase::LabelBase() { setAnchorPoint(Vec2(0.5f, 0.5f)); }
LabelBase::~LabelBase() = default;

void LabelBase::setString(const std::string& text) {
    if (text == text_ && isLaidOut()) return;
    text_ = text;
    updateContent();
}

// Setting what a label already has lays nothing out again.
bool LabelBase::isLaidOut() const { return !layout_.lineWidths.empty(); }

void LabelBase::setDimensions(const Size& dimensions) {
    // Clamped before comparing, so setting (-5, 20) twice stores (0, 20) and lays out once.
    Size clamped(std::max(0.f, dimensions.width), std::max(0.f, dimensions.height));
    if (clamped.width == dimensions_.width && clamped.height == dimensions_.height && isLaidOut()) return;
    dimensions_ = clamped;
    updateContent();
}

void LabelBase::setHorizontalAlignment(TextHAlignment alignment) {
    if (alignment == hAlign_ && isLaidOut()) return;
    hAlign_ = alignment;
    updateContent();
}

void LabelBase::setVerticalAlignment(TextVAlignment alignment) {
    if (alignment == vAlign_ && isLaidOut()) return;
    vAlign_ = alignment;
    updateContent();
}

Size LabelBase::pageSize(int page) {
    GlyphSource* source = glyphSource();
    Texture2D* texture = source ? source->pageTexture(page) : nullptr;
    // The 1 x 1 size keeps glyphQuad from dividing by zero.
    if (!texture) return Size(1, 1);
    return Size(float(texture->pixelsWide()), float(texture->pixelsHigh()));
}

LabelBase::Quad LabelBase::glyphQuad(const PlacedGlyph& placed, const GlyphInfo& g, int layer, Vec2 offset,
                                     Size page) {
    Quad q;
    // y grows upwards and top is measured from the pen: with pen y 100, top 12 and height 15 the
    // rectangle spans 97 to 109.
    q.rect = Rect(placed.pen.x + g.left + offset.x, placed.pen.y + g.top - g.height + offset.y, g.width, g.height);
    q.uv = Rect(g.texRect.origin.x / page.width, g.texRect.origin.y / page.height, g.texRect.size.width / page.width,
                g.texRect.size.height / page.height);
    q.page = g.page;
    q.layer = layer;
    return q;
}

void LabelBase::buildQuads(const TextLayoutResult& layout, std::vector<Quad>* quads) {
    for (const PlacedGlyph& placed : layout.glyphs)
        quads->push_back(glyphQuad(placed, *placed.glyph, 2, Vec2(), pageSize(placed.glyph->page)));
}

void LabelBase::updateContent() {
    quads_.clear();
    // Set ahead of the early return, because new quads can meet an unchanged transform and
    // colours, which draw alone would take as nothing to do.
    worldDirty_ = true;
    GlyphSource* source = glyphSource();
    if (!source) {
        // Empty line widths make isLaidOut false, so setting an equal value later tries the layout
        // again.
        layout_ = TextLayoutResult();
        setContentSize(dimensions_);
        return;
    }
    decodeUtf8(text_.data(), text_.size(), &codePoints_);
    layoutText(codePoints_, *source, dimensions_, hAlign_, vAlign_, &layout_);
    setContentSize(layout_.size);
    buildQuads(layout_, &quads_);
    // Plain text on one page is in order already (the sort would take a
    // buffer of its own).
    auto drawnBefore = [](const Quad& a, const Quad& b) {
        // The layer decides first because later quads cover earlier ones; the page only groups
        // quads within a layer.
        return a.layer != b.layer ? a.layer < b.layer : a.page < b.page;
    };
    if (!std::is_sorted(quads_.begin(), quads_.end(), drawnBefore))
        std::stable_sort(quads_.begin(), quads_.end(), drawnBefore);
}

Color4B LabelBase::layerColor(int) const {
    Color3B c = getDisplayedColor();
    unsigned o = getDisplayedOpacity();
    // Premultiplied to suit the default blend: a channel of 200 at opacity 128 becomes 100.
    return Color4B(uint8_t(c.r * o / 255), uint8_t(c.g * o / 255), uint8_t(c.b * o / 255), uint8_t(o));
}

void LabelBase::draw(Renderer& renderer, const AffineTransform& world) {
    if (quads_.empty()) return;
    LayerColors colors;
    for (int layer = 0; layer < 3; ++layer) colors[size_t(layer)] = layerColor(layer);
    const AffineTransform& w = world;
    const AffineTransform& c = cachedWorld_;
    // Colour and opacity are compared by value here, so changing them needs no call to
    // updateContent.
    if (worldDirty_ || colors != cachedColors_ || w.a != c.a || w.b != c.b || w.c != c.c || w.d != c.d ||
        w.tx != c.tx || w.ty != c.ty) {
        world_.resize(quads_.size() * 4);
        RenderVertex* v = world_.data();
        for (const Quad& q : quads_) {
            Color4B color = colors[size_t(std::clamp(q.layer, 0, 2))];
            float x1 = q.rect.minX(), y1 = q.rect.minY(), x2 = q.rect.maxX(), y2 = q.rect.maxY();
            // v counts from the top of the page, so the upper edge of the quad takes the smaller
            // v.
            float u1 = q.uv.minX(), u2 = q.uv.maxX(), vTop = q.uv.minY(), vBottom = q.uv.maxY();
            *v++ = {world.apply(Vec2(x1, y1)), Vec2(u1, vBottom), color};
            *v++ = {world.apply(Vec2(x2, y1)), Vec2(u2, vBottom), color};
            *v++ = {world.apply(Vec2(x1, y2)), Vec2(u1, vTop), color};
            *v++ = {world.apply(Vec2(x2, y2)), Vec2(u2, vTop), color};
        }
        cachedWorld_ = world;
        cachedColors_ = colors;
        worldDirty_ = false;
    }
    GlyphSource* source = glyphSource();
    QuadCommand command;
    command.program = program();
    command.blend = blend();
    size_t start = 0;
    while (start < quads_.size()) {
        // A run may cross layers when the page stays the same; pages 0, 0, 1, 0 make three
        // submits.
        size_t end = start + 1;
        while (end < quads_.size() && quads_[end].page == quads_[start].page) ++end;
        command.texture = GLRenderer::handleOf(source->pageTexture(quads_[start].page));
        command.vertices = world_.data() + start * 4;
        command.quadCount = end - start;
        renderer.submitQuads(command);
        start = end;
    }
}

}  // namespace engine
