// Draw nodes, shape nodes and clipping nodes drawn headless and read back.
#include <gtest/gtest.h>

#include <cstring>

#include "support/GLTestSupport.h"
#include "engine/draw/ClippingNode.h"
#include "engine/draw/DrawNode.h"
#include "engine/draw/ShapeNode.h"
#include "engine/renderer/gl/GL.h"
#include "engine/sprites/Sprite.h"

namespace render_test {
namespace {

using namespace engine;

// The byte colours are what pixels are compared with after read-back; the float ones below go into
// the draw calls. Each F constant is the same colour as its byte twin on a 0..1 scale.
const Color4B kBlack(0, 0, 0, 255), kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255);
const Color4F kRedF(1, 0, 0, 1), kGreenF(0, 1, 0, 1), kBlueF(0, 0, 1, 1);

class DrawNodes : public GLSession {};

TEST_F(DrawNodes, ShapesAndFillsLandOnTheExpectedPixelsInOneDrawCall) {
    DrawNode* draw = DrawNode::create();
    scene->addChild(draw);
    // The second argument is the opposite corner, not a size. The probes at x 9 and 51 sit just
    // outside x 10..50; read as a size, 50 would stretch the rectangle to x 60 and turn the probe
    // at 51 red.
    draw->drawSolidRect(Vec2(10, 10), Vec2(50, 40), kRedF);
    // A concave L: its notch stays empty.
    draw->drawSolidPoly({Vec2(60, 10), Vec2(120, 10), Vec2(120, 30), Vec2(80, 30), Vec2(80, 60), Vec2(60, 60)}, kGreenF);
    // The probe at (167, 27) is 13 away on both axes, about 18 from the centre, so it stays black
    // for a disc of radius 15 but would be blue for a square of the same extent.
    draw->drawDot(Vec2(180, 40), 15, kBlueF);
    // The border has to reach inside the outline: x 11 lies just inside the left edge at 10, and y
    // 158 just inside the top edge at 160. Past the edge it must end before y 165.
    draw->drawPolygon({Vec2(10, 100), Vec2(70, 100), Vec2(70, 160), Vec2(10, 160)}, Color4F(1, 1, 1, 1), 4, kRedF);
    // Set before the line, since drawLine takes no width of its own. A width of 3 around y 120
    // covers about 118.5 to 121.5, so y 123 stays black. drawSegment is given a radius instead: 5
    // around y 200 covers 195 to 205.
    draw->setLineWidth(3);
    draw->drawLine(Vec2(100, 120), Vec2(200, 120), kGreenF);
    draw->drawSegment(Vec2(100, 200), Vec2(200, 200), 5, kBlueF);
    draw->drawTriangle(Vec2(210, 100), Vec2(250, 100), Vec2(230, 140), kRedF);
    // The curve does not touch its control point. At the midpoint y is (230 + 2 * 250 + 230) / 4 =
    // 240, which is where the probe looks.
    draw->drawQuadBezier(Vec2(100, 230), Vec2(150, 250), Vec2(200, 230), 16, kRedF);
    draw->drawSolidCircle(Vec2(230, 200), 10, 0, 32, 1, 1, Color4F(1, 0, 0, 0.5f));
    frame();
    struct Probe { int x, y; Color4B expected; };
    const Probe probes[] = {
        {30, 25, kRed}, {9, 25, kBlack}, {51, 25, kBlack},            // rect and its edges
        {100, 20, kGreen}, {70, 50, kGreen}, {100, 45, kBlack},       // the L and its notch
        {180, 40, kBlue}, {180, 53, kBlue}, {180, 57, kBlack}, {167, 27, kBlack},  // dot: inside, rim, outside
        {40, 130, Color4B(255, 255, 255, 255)}, {11, 130, kRed}, {40, 158, kRed}, {40, 165, kBlack},  // fill, border
        {150, 120, kGreen}, {150, 123, kBlack},                        // 3-wide line
        {150, 200, kBlue}, {150, 204, kBlue}, {150, 207, kBlack}, {204, 200, kBlue},  // segment and round end
        {230, 110, kRed}, {215, 130, kBlack},                          // triangle
        {150, 240, kRed}, {150, 232, kBlack},                          // curve apex at y 240
        {230, 200, Color4B(128, 0, 0, 255)},                           // half-transparent disc
    };
    // Every probe shares this line, so the streamed coordinates tell which one failed. The last
    // argument is a tolerance that absorbs rounding, such as 127.5 becoming 128 for the
    // half-transparent disc.
    for (const Probe& p : probes) EXPECT_TRUE(near(pixel(p.x, p.y), p.expected, 4)) << p.x << "," << p.y;
    EXPECT_EQ(drawCalls(), 1u);
    // Opacity cascades into the primitives; clear removes them.
    draw->setOpacity(128);
    // No shape is issued again: the node keeps its primitives between frames, and the new opacity
    // applies to what it already holds.
    frame();
    EXPECT_TRUE(near(pixel(30, 25), Color4B(128, 0, 0, 255), 3));
    draw->clear();
    frame();
    EXPECT_TRUE(near(pixel(30, 25), kBlack));
    // An empty node must submit nothing at all, not an empty batch.
    EXPECT_EQ(drawCalls(), 0u);
    // A large outline (3,000 corners) fills too, without taking long.
    draw->setOpacity(255);
    // The radius of 60 puts the top of the circle at y 188, so y 185 is inside and 192 outside.
    // The opacity had to go back to 255 first, or the blue would come out at half strength.
    draw->drawSolidPoly(circlePoints(Vec2(128, 128), 60, 0, 3000, 1, 1), kBlueF);
    frame();
    EXPECT_TRUE(near(pixel(128, 128), kBlue, 4));
    EXPECT_TRUE(near(pixel(128, 185), kBlue, 4));
    EXPECT_TRUE(near(pixel(128, 192), kBlack, 4));
}

TEST_F(DrawNodes, SplinesPassThroughTheirControlPoints) {
    RefPtr<PointArray> kept(PointArray::create());  // outlives the frames' autorelease drains
    PointArray* points = kept.get();
    for (Vec2 p : {Vec2(20, 50), Vec2(80, 150), Vec2(140, 50), Vec2(200, 150)}) points->addControlPoint(p);
    EXPECT_EQ(points->count(), 4u);
    // 60 segments give 61 points. Four control points make three spans of 20 segments each, so the
    // control points sit at indices 0, 20, 40 and 60, and index 30 is the middle of the second
    // span. There x is (-20 + 9 * 80 + 9 * 140 - 200) / 16 = 110.
    std::vector<Vec2> spline = cardinalSplinePoints(points->points(), 0.5f, 60);
    ASSERT_EQ(spline.size(), 61u);
    EXPECT_TRUE(spline.front().fuzzyEquals(Vec2(20, 50), 0.01f));
    EXPECT_TRUE(spline[20].fuzzyEquals(Vec2(80, 150), 0.01f));
    EXPECT_TRUE(spline[40].fuzzyEquals(Vec2(140, 50), 0.01f));
    EXPECT_TRUE(spline.back().fuzzyEquals(Vec2(200, 150), 0.01f));
    // Catmull-Rom midpoint of the middle span: (-p0 + 9 p1 + 9 p2 - p3) / 16.
    EXPECT_TRUE(spline[30].fuzzyEquals(Vec2(110, 100), 0.01f)) << spline[30].x << "," << spline[30].y;
    DrawNode* draw = DrawNode::create();
    draw->setLineWidth(3);
    draw->drawCatmullRom(points, 60, kGreenF);
    scene->addChild(draw);
    frame();
    EXPECT_TRUE(near(pixel(80, 150), kGreen, 4));
    EXPECT_TRUE(near(pixel(140, 50), kGreen, 4));
    EXPECT_TRUE(near(pixel(110, 150), kBlack, 4));
    // The point list: insert, replace, remove, get out of range, clear.
    points->insertControlPoint(Vec2(1, 1), 0);
    // Index 1 now holds the original first point, pushed up by the insert. Removing index 4 then
    // drops the original last point, which leaves (1, 1), (2, 2), (80, 150), (140, 50) and makes 4
    // the first index out of range.
    points->replaceControlPoint(Vec2(2, 2), 1);
    points->removeControlPointAtIndex(4);
    EXPECT_EQ(points->count(), 4u);
    EXPECT_EQ(*points->getControlPointAtIndex(0), Vec2(1, 1));
    EXPECT_EQ(*points->getControlPointAtIndex(1), Vec2(2, 2));
    EXPECT_FALSE(points->getControlPointAtIndex(4).has_value());
    points->clear();
    EXPECT_EQ(points->count(), 0u);
}

TEST_F(DrawNodes, ShapeNodesDrawOutlinesFillsAndStipples) {
    RectShape* rect = RectShape::create(Size(60, 40));
    // The shape is centred on its position: 60 x 40 around (60, 60) spans y 40 to 80, which puts
    // the bottom edge at y 40.
    rect->setPosition(60, 60);
    rect->setLineColor(kRedF);
    rect->setLineWidth(2);
    scene->addChild(rect);
    CircleShape* disc = CircleShape::create(20, true);
    disc->setPosition(180, 60);
    disc->setLineColor(kBlueF);
    scene->addChild(disc);
    PolygonShape* dashed = PolygonShape::create(std::vector<Vec2>{Vec2(20, 180), Vec2(236, 180)}, false, false);
    dashed->setLineColor(kGreenF);
    dashed->setLineWidth(2);
    // The low bits come first, one bit per unit of length, counted from the line's start at x 20.
    // The second dash is therefore 36..44, where the probe at x 40 looks.
    dashed->setLineStipple(0x00FF);  // 8 on, 8 off
    dashed->setLineStippleEnabled(true);
    scene->addChild(dashed);
    PointShape* point = PointShape::create();
    // For a point the line width is its size: 6 around 128 covers 125 to 131, so y 134 is black.
    // No colour is set, so it draws in the default white.
    point->setLineWidth(6);
    point->setPosition(128, 128);
    scene->addChild(point);
    frame();
    EXPECT_TRUE(near(pixel(60, 40), kRed, 4));   // bottom edge
    EXPECT_TRUE(near(pixel(60, 60), kBlack, 4));  // not filled
    EXPECT_TRUE(near(pixel(180, 60), kBlue, 4));
    EXPECT_TRUE(near(pixel(180, 85), kBlack, 4));
    EXPECT_TRUE(near(pixel(24, 180), kGreen, 4));  // first dash 20..28
    EXPECT_TRUE(near(pixel(32, 180), kBlack, 4));  // gap 28..36
    EXPECT_TRUE(near(pixel(40, 180), kGreen, 4));
    EXPECT_TRUE(near(pixel(128, 128), Color4B(255, 255, 255, 255), 4));
    EXPECT_TRUE(near(pixel(128, 134), kBlack, 4));
    rect->setFill(true);
    dashed->setLineStippleEnabled(false);
    frame();
    EXPECT_TRUE(near(pixel(60, 60), kRed, 4));
    EXPECT_TRUE(near(pixel(32, 180), kGreen, 4));
}

// Two ways of drawing the same picture, each in its own frame: the frames'
// bytes must agree exactly, and the picture must not be empty.
class DrawNodesAlike : public GLSession {
protected:
    // `allowedDiffering`: bytes that may differ (a rasteriser that is not exact).
    void expectSamePixels(const std::vector<Node*>& first, const std::vector<Node*>& second,
                          size_t allowedDiffering = 0) {
        auto show = [&](bool firstShown) {
            for (Node* n : first) n->setVisible(firstShown);
            for (Node* n : second) n->setVisible(!firstShown);
            frame(0);
            std::vector<uint8_t> pixels;
            EXPECT_TRUE(view->readFramePixels(&pixels));
            return pixels;
        };
        std::vector<uint8_t> a = show(true), b = show(false);
        ASSERT_EQ(a.size(), b.size());
        size_t differing = 0, lit = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            differing += a[i] != b[i];
            lit += (i % 4 != 3) && a[i] != 0;
        }
        EXPECT_LE(differing, allowedDiffering) << "bytes differing between the two ways of drawing";
        EXPECT_GT(lit, a.size() / 40) << "the picture is mostly empty: the comparison would prove nothing";
    }
    DrawNode* addNode() {
        DrawNode* node = DrawNode::create();
        scene->addChild(node);
        return node;
    }
};

// Half-transparent colours, so that an overlap of a shape's own triangles
// (or a missing one) shows.
const Color4F kHalfRed(1, 0, 0, 0.5f), kHalfGreen(0, 1, 0, 0.5f), kHalfBlue(0, 0, 1, 0.6f);

TEST_F(DrawNodesAlike, RectanglesPointsAndDiscsDrawnDirectlyMatchTheGeneralPaths) {
    DrawNode* direct = addNode();
    DrawNode* general = addNode();
    struct RectCase { Vec2 o, d; };
    const RectCase rects[] = {
        {Vec2(10.5f, 10.25f), Vec2(90.75f, 60.5f)},   // counter-clockwise corners
        {Vec2(120.3f, 80.6f), Vec2(40.2f, 30.1f)},    // clockwise (origin top right)
        {Vec2(100, 10), Vec2(101.5f, 120)},          // a thin one
        {Vec2(5, 200), Vec2(250, 130)},               // clockwise, over the others
        {Vec2(200, 20), Vec2(200, 90)},               // empty
    };
    for (const RectCase& r : rects) {
        direct->drawSolidRect(r.o, r.d, kHalfRed);
        general->drawSolidPoly({r.o, Vec2(r.d.x, r.o.y), r.d, Vec2(r.o.x, r.d.y)}, kHalfRed);
    }
    for (float size : {3.f, 6.5f, 0.5f}) {
        Vec2 c(30 + size * 20, 230.25f);
        direct->drawPoint(c, size, kHalfGreen);
        float h = std::max(size, 1.f) / 2;
        general->drawSolidPoly({c + Vec2(-h, -h), c + Vec2(h, -h), c + Vec2(h, h), c + Vec2(-h, h)}, kHalfGreen);
    }
    struct DiscCase { Vec2 center; float radius, angle; int segments; float scaleX, scaleY; };
    const DiscCase discs[] = {
        {Vec2(180.5f, 190.5f), 40, 0, 32, 1, 1},
        {Vec2(160, 60), 30, 0.3f, 7, 1.5f, 0.5f},
        {Vec2(60, 150), 25, -1, 3, 1, 1},
        {Vec2(200, 120), 18, 0, 1, 1, 1},   // fewer than 3 sides: a triangle
    };
    for (const DiscCase& d : discs) {
        direct->drawSolidCircle(d.center, d.radius, d.angle, d.segments, d.scaleX, d.scaleY, kHalfBlue);
        std::vector<Vec2> ring = circlePoints(d.center, d.radius, d.angle, std::max(3, d.segments), d.scaleX, d.scaleY);
        for (size_t i = 0; i < ring.size(); ++i)
            general->drawTriangle(d.center, ring[i], ring[(i + 1) % ring.size()], kHalfBlue);
    }
    expectSamePixels({direct}, {general});
}

// A disc is a fan from its first corner where its ring is convex enough; it
// must cover exactly the pixels of the fan from its centre it was drawn as
// before (drawn here triangle by triangle), whatever its size, sides, turn,
// stretch, subpixel place and the node's transform and opacity.
TEST_F(DrawNodesAlike, DiscsCoverWhatTheirFansFromTheCentreCover) {
    const float radii[] = {0.2f, 0.7f, 1.5f, 3, 8, 8.5f, 17.3f, 45, 130};
    const int sides[] = {3, 4, 5, 7, 12, 16, 24, 33, 64, 200};
    const float angles[] = {0, 0, 0.3f, -1, 3.14159f};
    const Vec2 scales[] = {Vec2(1, 1), Vec2(1, 1), Vec2(1.5f, 0.5f), Vec2(-1, 1), Vec2(1, -0.7f), Vec2(0, 1)};
    const Color4F colors[] = {kHalfRed, kHalfGreen, kHalfBlue, Color4F(1, 1, 1, 0.3f)};
    struct Placement { Vec2 position; float rotation, scale; uint8_t opacity; };
    const Placement placements[] = {{Vec2(0, 0), 0, 1, 255}, {Vec2(30.25f, -12.5f), 17, 1.3f, 200}};
    // llvmpipe rasterises in fixed point, as GPUs do: a pixel is inside or
    // not whatever the triangles. softpipe (the 32-bit ARM suite's) works in
    // floating point, and a pixel centre within its rounding of an edge may
    // fall either way: a few bytes of the frame may differ there.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const bool exact = renderer && std::strstr(renderer, "llvmpipe");
    for (const Placement& place : placements) {
        SCOPED_TRACE(place.rotation);
        DrawNode* fan = addNode();
        DrawNode* fromCentre = addNode();
        for (DrawNode* node : {fan, fromCentre}) {
            node->setPosition(place.position);
            node->setRotation(place.rotation);
            node->setScale(place.scale);
            node->setOpacity(place.opacity);
        }
        size_t drawn = 0;
        for (int k = 0; k < 540; ++k) {
            const Vec2 center(float((k * 37) % 250) + float(k % 8) / 8, float((k * 61) % 250) + float(k % 5) / 5);
            const float radius = radii[k % 9], angle = angles[k % 5];
            const int segments = sides[(k / 9) % 10];
            const Vec2 scale = scales[k % 6];
            const Color4F& color = colors[k % 4];
            fan->drawSolidCircle(center, radius, angle, segments, scale.x, scale.y, color);
            std::vector<Vec2> ring = circlePoints(center, radius, angle, segments, scale.x, scale.y);
            for (size_t i = 0; i < ring.size(); ++i)
                fromCentre->drawTriangle(center, ring[i], ring[(i + 1) % ring.size()], color);
            ++drawn;
        }
        EXPECT_EQ(drawn, 540u);
        // Half of them are fans from their first corner, two triangles less
        // each (the table leans to flat and many-sided small rings).
        EXPECT_GE(fromCentre->triangleCount() - fan->triangleCount(), 2 * 270u);
        expectSamePixels({fan}, {fromCentre}, exact ? 0 : 64);
        fan->removeFromParent();
        fromCentre->removeFromParent();
    }
}

TEST_F(DrawNodesAlike, ANodePastSixteenBitIndicesDrawsWhatTwoSmallerNodesDraw) {
    // 2,400 discs of 32 vertices: 76,800 vertices, more than one submit holds.
    DrawNode* whole = addNode();
    DrawNode* firstHalf = addNode();
    DrawNode* secondHalf = addNode();
    for (int i = 0; i < 2400; ++i) {
        Vec2 c(float((i * 37) % 240 + 8), float((i * 53) % 240 + 8));
        const Color4F& color = i % 3 == 0 ? kHalfRed : i % 3 == 1 ? kHalfGreen : kHalfBlue;
        whole->drawSolidCircle(c, 6, 0, 32, 1, 1, color);
        (i < 1200 ? firstHalf : secondHalf)->drawSolidCircle(c, 6, 0, 32, 1, 1, color);
    }
    expectSamePixels({whole}, {firstHalf, secondHalf});
    EXPECT_EQ(drawCalls(), 2u);
}

TEST_F(DrawNodesAlike, ANodeAtTheOriginDrawsWhatAMovedNodeDraws) {
    // At the origin and at full opacity the node's store goes out untransformed.
    DrawNode* atOrigin = addNode();
    DrawNode* moved = addNode();
    moved->setPosition(Vec2(16, 8));
    for (int i = 0; i < 40; ++i) {
        Vec2 o(float((i * 29) % 200) + 0.5f, float((i * 41) % 200) + 0.25f), d = o + Vec2(30.5f, 20);
        const Color4F& color = i % 2 ? kHalfRed : kHalfBlue;
        atOrigin->drawSolidRect(o + Vec2(16, 8), d + Vec2(16, 8), color);
        moved->drawSolidRect(o, d, color);
        atOrigin->drawTriangle(o + Vec2(16, 8), Vec2(d.x, o.y) + Vec2(16, 8), d + Vec2(16, 8), kHalfGreen);
        moved->drawTriangle(o, Vec2(d.x, o.y), d, kHalfGreen);
    }
    expectSamePixels({atOrigin}, {moved});
}

// --- clipping ------------------------------------------------------------------

class Clipping : public GLSession {
protected:
    // A full-frame green square inside the clipping node.
    Sprite* content(Node* parent, const char* name = "green.png") {
        Sprite* sprite = Sprite::create(solidPNG(name, 256, 256, Color4B(0, 255, 0, 255)));
        // Centred in the 256 x 256 frame, the sprite covers every pixel, so any black that is read
        // back comes from clipping.
        sprite->setPosition(128, 128);
        parent->addChild(sprite);
        return sprite;
    }
    DrawNode* rectStencil(Vec2 from, Vec2 to) {
        DrawNode* stencil = DrawNode::create();
        // The stencil's white never reaches the frame; the shape only marks where content may
        // show. The covered pixels run from `from` up to but not including `to`: 64 to 191 for a
        // stencil of 64..192.
        stencil->drawSolidRect(from, to, Color4F(1, 1, 1, 1));
        return stencil;
    }
    void expectStencilStateRestored() {
        EXPECT_EQ(ClippingNode::activeLayers(), 0);
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        // Each start value differs from the value expected below, so a query that writes nothing
        // fails the check.
        GLint mask = 0, func = 0, clear = -1;
        glGetIntegerv(GL_STENCIL_WRITEMASK, &mask);
        glGetIntegerv(GL_STENCIL_FUNC, &func);
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clear);
        // Only the low eight bits are compared, enough for an 8-bit stencil buffer, as the bits
        // above them may read back either way.
        EXPECT_EQ(GLuint(mask) & 0xFF, 0xFFu);
        EXPECT_EQ(func, GL_ALWAYS);
        EXPECT_EQ(clear, 0);
    }
};

TEST_F(Clipping, NormalAndInvertedCutExactlyAtTheStencil) {
    ClippingNode* clip = ClippingNode::create(rectStencil(Vec2(64, 64), Vec2(192, 192)));
    scene->addChild(clip);
    content(clip);
    frame();
    EXPECT_TRUE(near(pixel(64, 64), kGreen));
    EXPECT_TRUE(near(pixel(191, 191), kGreen));
    EXPECT_TRUE(near(pixel(63, 128), kBlack));
    EXPECT_TRUE(near(pixel(192, 128), kBlack));
    EXPECT_TRUE(near(pixel(128, 10), kBlack));
    expectStencilStateRestored();
    clip->setInverted(true);
    frame();
    EXPECT_TRUE(near(pixel(128, 128), kBlack));
    EXPECT_TRUE(near(pixel(63, 128), kGreen));
    EXPECT_TRUE(near(pixel(10, 10), kGreen));
    expectStencilStateRestored();
    // Without a stencil: nothing shows, or everything when inverted.
    clip->setStencil(nullptr);
    // The node is still inverted from the step above, so the case where everything shows comes
    // first.
    frame();
    EXPECT_TRUE(near(pixel(128, 128), kGreen));
    clip->setInverted(false);
    frame();
    EXPECT_TRUE(near(pixel(128, 128), kBlack));
}

TEST_F(Clipping, AlphaThresholdDropsTheStencilsTransparentPixels) {
    // The stencil image: left half alpha 255, right half alpha 64.
    std::vector<uint8_t> rgba(128 * 128 * 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Rows are packed without padding, four bytes a pixel: x 2 in row 1 starts at byte
            // (128 + 2) * 4 = 520.
            uint8_t* p = &rgba[size_t(y * 128 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = x < 64 ? 255 : 64;
        }
    Sprite* stencil = Sprite::create(writePNG("stencil.png", 128, 128, rgba));
    stencil->setPosition(128, 128);  // covers 64..192
    ClippingNode* clip = ClippingNode::create(stencil);
    scene->addChild(clip);
    content(clip);
    frame();  // threshold 1: every stencil pixel counts
    EXPECT_TRUE(near(pixel(100, 128), kGreen));
    EXPECT_TRUE(near(pixel(160, 128), kGreen));
    // Alpha 64 is about 0.25 and falls below 0.5, so the right half no longer marks the stencil;
    // alpha 255 still passes. Image column 64 lands at x 128 in the frame, so x 100 probes the
    // opaque half and x 160 the faint one.
    clip->setAlphaThreshold(0.5f);
    frame();
    EXPECT_TRUE(near(pixel(100, 128), kGreen));
    EXPECT_TRUE(near(pixel(160, 128), kBlack));
    EXPECT_TRUE(near(pixel(40, 128), kBlack));
    expectStencilStateRestored();
}

TEST_F(Clipping, NestedClippingNodesIntersectAndTheOuterStateComesBack) {
    ClippingNode* outer = ClippingNode::create(rectStencil(Vec2(0, 0), Vec2(160, 256)));
    scene->addChild(outer);
    ClippingNode* inner = ClippingNode::create(rectStencil(Vec2(96, 0), Vec2(256, 256)));
    outer->addChild(inner);
    content(inner);
    // Drawn after the inner node, still inside the outer one: clipped by it alone.
    DrawNode* after = DrawNode::create();
    // The band is as wide as the frame, so only stencils cut it. Blue at x 50, outside the inner
    // stencil, shows that the inner test has ended; black at x 200 shows that the outer one is
    // back in force.
    after->drawSolidRect(Vec2(0, 0), Vec2(256, 32), kBlueF);
    outer->addChild(after);
    frame();
    EXPECT_TRUE(near(pixel(128, 128), kGreen));  // 96..160: both
    EXPECT_TRUE(near(pixel(90, 128), kBlack));   // outer only
    EXPECT_TRUE(near(pixel(170, 128), kBlack));  // inner only
    EXPECT_TRUE(near(pixel(50, 16), kBlue));
    EXPECT_TRUE(near(pixel(200, 16), kBlack));
    EXPECT_EQ(drawCalls(), 4u);  // two stencils, the content, the blue band
    expectStencilStateRestored();
    // An inverted inner node: the outer area less the inner stencil.
    inner->setInverted(true);
    // What remains is 0..160 less 96..256, that is 0..96. The pixel at x 170 stays black because
    // inverting the inner node does not lift the outer clip.
    frame();
    EXPECT_TRUE(near(pixel(90, 128), kGreen));
    EXPECT_TRUE(near(pixel(128, 128), kBlack));
    EXPECT_TRUE(near(pixel(170, 128), kBlack));
    expectStencilStateRestored();
}

}  // namespace
}  // namespace render_test
