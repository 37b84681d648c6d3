// Sprite batches, render textures and pixel formats.
#include <gtest/gtest.h>

#include "support/GLTestSupport.h"
#include "engine/image/Image.h"
#include "engine/renderer/gl/DrawPrimitives.h"
#include "engine/renderer/gl/GLState.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/RenderTexture.h"
#include "engine/textures/TextureCache.h"

namespace render_test {
namespace {

using namespace engine;

// Adds nothing to the GL session; it gives these tests a suite name of their own.
class Batching : public GLSession {};

TEST_F(Batching, HundredSpritesInABatchCostOneDrawCall) {
    std::string sheet = solidPNG("sheet.png", 16, 16, Color4B(255, 255, 255, 255));
    SpriteBatchNode* batch = SpriteBatchNode::create(sheet, 100);
    ASSERT_NE(batch, nullptr);
    scene->addChild(batch);
    for (int i = 0; i < 100; ++i) {
        // The sprites take the batch's own texture, which lets one draw call cover them all.
        Sprite* s = Sprite::createWithTexture(batch->getTexture(), Rect(0, 0, 2, 2));
        // A grid of 10 by 10 with a step of 25: the last sprite, i = 99, lies at 2 + 9 * 25 = 227
        // on both axes. The sprites are 2 pixels wide, so (14, 14) falls in a gap and stays black.
        s->setPosition(float(2 + (i % 10) * 25), float(2 + (i / 10) * 25));
        batch->addChild(s);
        EXPECT_EQ(s->getBatchNode(), batch);
    }
    // A sprite below a sprite of the batch is drawn by the batch too.
    Sprite* nested = Sprite::createWithTexture(batch->getTexture(), Rect(0, 0, 2, 2));
    nested->setPosition(1, 1);
    batch->getChildren()[0]->addChild(nested);
    frame();
    EXPECT_EQ(drawCalls(), 1u);
    // The 100 children plus the nested sprite, which is one more than the number the batch was
    // created with.
    EXPECT_EQ(batch->getLastQuadCount(), 101u);
    EXPECT_TRUE(near(pixel(2, 2), Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(near(pixel(227, 227), Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(near(pixel(14, 14), Color4B(0, 0, 0, 255)));

    // The same sprites outside a batch node: the renderer merges them, unless
    // its batching is off (one call each).
    batch->removeFromParent();
    for (int i = 0; i < 100; ++i) {
        // The cache returns one texture for the same path; separate textures would keep the
        // renderer from merging the sprites.
        Sprite* s = Sprite::createWithTexture(TextureCache::instance().addImage(sheet), Rect(0, 0, 2, 2));
        s->setPosition(float(i), 100);
        scene->addChild(s);
    }
    frame();
    EXPECT_EQ(drawCalls(), 1u);
    Director::getInstance()->setBatchingEnabled(false);
    frame();
    EXPECT_EQ(drawCalls(), 100u);
}

// Batches gather their quads in one buffer in turn: each draws its own
// sprites, with its own texture and additive colours, whichever drew before.
TEST_F(Batching, BatchesDrawnInOneFrameEachDrawOnlyTheirOwnSprites) {
    SpriteBatchNode* red = SpriteBatchNode::create(solidPNG("red.png", 4, 4, Color4B(255, 0, 0, 255)));
    SpriteBatchNode* blue = SpriteBatchNode::create(solidPNG("blue.png", 4, 4, Color4B(0, 0, 255, 255)));
    ASSERT_TRUE(red && blue);
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(red->getTexture(), Rect(0, 0, 4, 4));
        s->setScale(4);
        // Scaled to 16 pixels, the sprites span 12..28, 52..68 and 92..108, so they don't overlap
        // and each can be read by itself.
        s->setPosition(float(20 + 40 * i), 20);
        if (i == 0) s->setAdditiveColor(Color4F(0, 255, 0, 0));  // red + green
        red->addChild(s);
    }
    // This is the first quad of its batch, as the sprite with the additive colour is of the red
    // one. A value left in that place of the shared buffer would tint it.
    Sprite* b = Sprite::createWithTexture(blue->getTexture(), Rect(0, 0, 4, 4));
    b->setScale(4);
    b->setPosition(20, 100);
    blue->addChild(b);
    scene->addChild(red);
    scene->addChild(blue);
    for (int pass = 0; pass < 2; ++pass) {  // the second frame reuses the buffer the first filled
        frame();
        EXPECT_EQ(red->getLastQuadCount(), 3u);
        EXPECT_EQ(blue->getLastQuadCount(), 1u);
        EXPECT_TRUE(near(pixel(20, 20), Color4B(255, 255, 0, 255)));
        EXPECT_TRUE(near(pixel(60, 20), Color4B(255, 0, 0, 255)));
        EXPECT_TRUE(near(pixel(20, 100), Color4B(0, 0, 255, 255)));  // no additive colour carried over
        EXPECT_TRUE(near(pixel(60, 100), Color4B(0, 0, 0, 255)));  // nor the red batch's other quads
    }
}

TEST_F(Batching, OnlySpritesJoinABatch) {
    SpriteBatchNode* batch = SpriteBatchNode::create(solidPNG("sheet.png", 4, 4, Color4B(255, 255, 255, 255)));
    ASSERT_NE(batch, nullptr);
    varn_test::LogCapture log;
    batch->addChild(Node::create());
    // The plain node is refused with a log message and the batch stays empty.
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_TRUE(log.contains("only sprites"));
}

TEST_F(Batching, CustomDrawsAreCountedAsTheGLCallsTheyMake) {
    // Submits one custom command that makes two GL draws; the counter must show 2, the draws, and
    // not 1, the commands.
    struct Boxes : Node {
        void draw(Renderer& renderer, const AffineTransform& world) override {
            CustomCommand command;
            command.world = world;
            command.draw = [](const AffineTransform& w) {
                // The node's origin in the world, here (100, 100). The boxes cover x 100..110 and
                // 120..130, and the checks read the middle of each.
                Vec2 o = w.apply(Vec2(0, 0));
                primitives::drawSolidRect(o, o + Vec2(10, 10), Color4F(1, 0, 0, 1));
                // Half opaque blue over the black background gives 0.5 * 255, about 128.
                primitives::drawSolidRect(o + Vec2(20, 0), o + Vec2(30, 10), Color4F(0, 0, 1, 0.5f));
            };
            renderer.submitCustom(command);
        }
    };
    auto* boxes = new Boxes();
    boxes->setPosition(100, 100);
    scene->addChild(boxes);
    // new leaves the test with a reference of its own; once the scene holds the node, that one is
    // given up.
    boxes->release();
    frame();
    EXPECT_EQ(drawCalls(), 2u);
    EXPECT_TRUE(near(pixel(105, 105), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(pixel(125, 105), Color4B(0, 0, 128, 255)));
}

class RenderTargets : public GLSession {};

TEST_F(RenderTargets, HoldWhatWasDrawnIntoThem) {
    RenderTexture* rt = RenderTexture::create(64, 32);
    ASSERT_NE(rt, nullptr);
    Sprite* red = Sprite::create(solidPNG("red.png", 16, 8, Color4B(255, 0, 0, 255)));
    ASSERT_NE(red, nullptr);
    red->setPosition(16, 24);  // upper left part of the target: x 8..24, y 20..28
    // Clears to opaque blue, so that pixels the sprite misses differ from both the red and an
    // untouched target.
    rt->beginWithClear(0, 0, 1, 1);
    rt->drawNode(red);
    rt->end();
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(rt->readPixels(&pixels));
    ASSERT_EQ(pixels.size(), 64u * 32 * 4);
    // Rows come bottom first, as in the target's own coordinates: (16, 24) starts at byte (24 * 64
    // + 16) * 4 = 6208.
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[size_t(y * 64 + x) * 4];
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_TRUE(near(at(16, 24), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(at(40, 8), Color4B(0, 0, 255, 255)));

    // The image and the PNG file come the right way up: the red is at the top.
    Image image;
    ASSERT_TRUE(rt->newImage(&image));
    // Image rows run from the top, so target row 24 is image row 32 - 1 - 24 = 7.
    EXPECT_EQ(image.pixels[size_t((32 - 1 - 24) * 64 + 16) * 4], 255);
    std::string png = scratch.file("out/rt.png");
    ASSERT_TRUE(rt->saveToFile(png));
    Image decoded;
    ASSERT_TRUE(loadImageFile(png, &decoded, nullptr));
    EXPECT_EQ(decoded.width, 64);
    // PNG is lossless, so the decoded file must match the image byte for byte, with no tolerance.
    EXPECT_EQ(decoded.pixels, image.pixels);

    // Its sprite shows the picture upright in the frame.
    rt->setPosition(128, 128);  // sprite centred: target x 96..160, y 112..144
    scene->addChild(rt);
    frame();
    // The target's lower left corner is at (96, 112) and its own coordinates are added to that.
    // Drawn upside down, the red would cover target rows 4..12 and both checks would fail.
    EXPECT_TRUE(near(pixel(96 + 16, 112 + 24), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(pixel(96 + 16, 112 + 4), Color4B(0, 0, 255, 255)));
}

TEST_F(RenderTargets, DrawnIntoDuringAFrameLeavesTheFrameAlone) {
    Sprite* green = Sprite::create(solidPNG("green.png", 8, 8, Color4B(0, 255, 0, 255)));
    RenderTexture* rt = RenderTexture::create(16, 16);
    ASSERT_TRUE(green && rt);
    green->setPosition(8, 8);
    // Neither the sprite nor the target is in the scene, and the capture node keeps bare pointers.
    // These references hold both until the pixels have been read back.
    green->retain();
    rt->retain();
    // A node that draws into the target while the scene is drawn.
    struct Capture : Node {
        RenderTexture* rt = nullptr;
        Sprite* sprite = nullptr;
        // Passing the frame's renderer makes the capture happen in the middle of the frame, with
        // sprites possibly still waiting in its batch.
        void draw(Renderer& renderer, const AffineTransform&) override { rt->drawNode(sprite, &renderer); }
    };
    auto* capture = new Capture();
    capture->rt = rt;
    capture->sprite = green;
    // Batched for the frame when the capture begins: it stays in the frame.
    Sprite* before = Sprite::create(solidPNG("white.png", 4, 4, Color4B(255, 255, 255, 255)));
    before->setPosition(100, 100);
    scene->addChild(before);
    scene->addChild(capture);
    capture->release();
    // Drawn after the capture and far outside 16 x 16, so it shows only if the frame's own target
    // and viewport are back in place.
    Sprite* marker = Sprite::create(solidPNG("white.png", 4, 4, Color4B(255, 255, 255, 255)));
    marker->setPosition(200, 200);
    scene->addChild(marker);
    frame();
    EXPECT_TRUE(near(pixel(200, 200), Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(near(pixel(100, 100), Color4B(255, 255, 255, 255)));
    // The green sprite's position in the target must stay black in the frame: it went into the
    // target alone.
    EXPECT_TRUE(near(pixel(8, 8), Color4B(0, 0, 0, 255)));
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(rt->readPixels(&pixels));
    // The green byte of the target's pixel (8, 8), at (8 * 16 + 8) * 4 + 1 = 545.
    EXPECT_EQ(pixels[size_t(8 * 16 + 8) * 4 + 1], 255);
    green->release();
    rt->release();
}

TEST_F(RenderTargets, PixelFormats) {
    struct Case {
        PixelFormat asked;
        // The format the target really gets. It differs from the one asked for in the A8 case,
        // which falls back to RGBA8888.
        PixelFormat used;
        // Allows for about one step of the coarsest channel: 255 / 31 = 8.2 for five bits, 255 /
        // 15 = 17 for four.
        int tolerance;
    };
    const Case cases[] = {
        {PixelFormat::RGBA8888, PixelFormat::RGBA8888, 2}, {PixelFormat::RGB888, PixelFormat::RGB888, 2},
        {PixelFormat::RGB565, PixelFormat::RGB565, 9},     {PixelFormat::RGBA4444, PixelFormat::RGBA4444, 17},
        {PixelFormat::RGB5A1, PixelFormat::RGB5A1, 9},     {PixelFormat::A8, PixelFormat::RGBA8888, 2},
    };
    Sprite* sprite = Sprite::create(solidPNG("c.png", 8, 8, Color4B(200, 100, 50, 255)));
    ASSERT_NE(sprite, nullptr);
    // Centred at (4, 4), the 8 x 8 sprite fills the whole target, so no clear is needed and the
    // first pixel can be read.
    sprite->setPosition(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(pixelFormatName(c.asked));
        RenderTexture* rt = RenderTexture::create(8, 8, c.asked);
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->getPixelFormat(), c.used);
        rt->drawNode(sprite);
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(rt->readPixels(&pixels));
        // Alpha is fixed at 255 on both sides, so the comparison covers the colours alone.
        EXPECT_TRUE(near(Color4B(pixels[0], pixels[1], pixels[2], 255), Color4B(200, 100, 50, 255), c.tolerance));
    }
}

class Textures : public GLSession {};

TEST_F(Textures, EveryPixelFormatUploadsAndDraws) {
    struct Case {
        // The number that pixelFormatFromCode turns into a format. 0 to 7 are valid; the checks
        // after the loop try the values just outside.
        int code;
        Color4B expected;
        int tolerance;
    };
    // Source texel (200, 100, 50, 255); A8 keeps only alpha (drawn black),
    // I8 and AI88 keep the intensity (0.299 r + 0.587 g + 0.114 b = 124).
    const Case cases[] = {
        {0, {200, 100, 50, 255}, 2}, {1, {200, 100, 50, 255}, 2}, {2, {200, 100, 50, 255}, 9},
        {3, {0, 0, 0, 255}, 2},      {4, {124, 124, 124, 255}, 2}, {5, {124, 124, 124, 255}, 2},
        {6, {200, 100, 50, 255}, 17}, {7, {200, 100, 50, 255}, 9},
    };
    // Decoded once and converted anew for each case, so the rounding of one format can't carry
    // over into the next.
    Image image;
    ASSERT_TRUE(loadImageFile(solidPNG("c.png", 4, 4, Color4B(200, 100, 50, 255)), &image, nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        PixelFormat format;
        ASSERT_TRUE(pixelFormatFromCode(c.code, &format));
        auto* texture = Texture2D::create();
        ASSERT_TRUE(texture->initWithImage(image, format));
        EXPECT_EQ(texture->pixelFormat(), format);
        Sprite* sprite = Sprite::createWithTexture(texture);
        sprite->setPosition(128, 128);
        scene->addChild(sprite);
        frame();
        EXPECT_TRUE(near(pixel(128, 128), c.expected, c.tolerance));
        // Leaves the scene clear for the next case, so each frame shows a single texture.
        sprite->removeFromParent();
    }
    PixelFormat unused;
    EXPECT_FALSE(pixelFormatFromCode(8, &unused));
    EXPECT_FALSE(pixelFormatFromCode(-1, &unused));
}

TEST_F(Textures, RawPixelsNeedEnoughBytes) {
    // 32 bytes: enough for 4 x 4 pixels at the 2 bytes of RGB565, half of the 64 that RGBA8888
    // needs.
    std::vector<uint8_t> bytes(4 * 4 * 2, 0xff);
    auto* texture = Texture2D::create();
    varn_test::LogCapture log;
    EXPECT_FALSE(texture->initWithData(bytes.data(), bytes.size(), PixelFormat::RGBA8888, 4, 4, Size(4, 4)));
    // The same texture object is used again, so a refused upload must leave it fit for a valid
    // one.
    EXPECT_TRUE(texture->initWithData(bytes.data(), bytes.size(), PixelFormat::RGB565, 4, 4, Size(4, 4)));
    // There are bytes enough here; the width of zero is what gets it refused.
    EXPECT_FALSE(texture->initWithData(bytes.data(), bytes.size(), PixelFormat::RGB565, 0, 4, Size(4, 4)));
}

}  // namespace
}  // namespace render_test
