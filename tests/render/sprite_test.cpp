// Sprites drawn headless and read back as pixels.
#include <gtest/gtest.h>

#include "support/GLTestSupport.h"
#include "engine/actions/ColorActions.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"

namespace render_test {
namespace {

using namespace engine;

// Puts sprites into the session's scene, draws with frame() and compares single pixels read back
// with pixel(), whose y grows upwards. Changes to a sprite show only after the next frame(), so
// each check follows one. Except for the first test, which opens its own view, positions map one
// to one to pixels and most sprites sit around (128, 128). The background is black, which makes
// the expected values plain sums of what the sprites contribute.
class SpriteDrawing : public GLSession {};

TEST_F(SpriteDrawing, LandsAtTheExpectedPixelsUnderFixedWidth) {
    // 568 x 320 pixels showing the 1136-wide design: scale 0.5, design
    // height ceil(320 / 0.5) = 640.
    openView(568, 320, 1136, 640);
    // A fatal failure inside openView leaves only that helper, so the test has to stop itself
    // before it uses the view.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1136, 640));
    Sprite* sprite = Sprite::create(solidPNG("white.png", 40, 20, Color4B(255, 255, 255, 255)));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(200, 100);  // covers design x 180..220, y 90..110
    scene->addChild(sprite);
    frame();
    const Color4B white(255, 255, 255, 255), black(0, 0, 0, 255);
    // At scale 0.5 the sprite covers pixels x 90..110 and y 45..55. The probes lie just inside and
    // just outside each edge, so a shift of a few pixels or a wrong scale is caught.
    EXPECT_TRUE(near(pixel(100, 50), white));
    EXPECT_TRUE(near(pixel(91, 46), white));
    EXPECT_TRUE(near(pixel(108, 53), white));
    EXPECT_TRUE(near(pixel(88, 50), black));
    EXPECT_TRUE(near(pixel(112, 50), black));
    EXPECT_TRUE(near(pixel(100, 43), black));
    EXPECT_TRUE(near(pixel(100, 57), black));
    EXPECT_EQ(drawCalls(), 1u);
}

TEST_F(SpriteDrawing, ColourOpacityAndAdditiveColourGiveTheExpectedValues) {
    struct Case {
        Color3B color;
        uint8_t opacity;
        Color4F additive;
        Color4B texel;
        Color4B expected;
    };
    // Over black, a channel is texel x tint x coverage plus offset x coverage. The fourth row
    // gives 128 - 64 = 64, 128 and 128 + 64 = 192. In the fifth, coverage is 128/255: 200 becomes
    // 100, and the red offset of 100 adds 50, which makes 150.
    const Case cases[] = {
        {{255, 0, 0}, 255, {0, 0, 0, 0}, {255, 255, 255, 255}, {255, 0, 0, 255}},
        {{255, 255, 255}, 128, {0, 0, 0, 0}, {255, 255, 255, 255}, {128, 128, 128, 255}},
        {{0, 0, 0}, 255, {100, 0, 0, 0}, {255, 255, 255, 255}, {100, 0, 0, 255}},
        {{128, 128, 128}, 255, {-64, 0, 64, 0}, {255, 255, 255, 255}, {64, 128, 192, 255}},
        // Half-transparent texel: the tint and the offsets scale with its coverage.
        {{255, 255, 255}, 255, {100, 0, 0, 0}, {200, 200, 200, 128}, {150, 100, 100, 255}},
        // Fully transparent texel stays transparent whatever the offset.
        {{255, 255, 255}, 255, {200, 200, 200, 0}, {0, 0, 0, 0}, {0, 0, 0, 255}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // A file name of its own for each case keeps the texels apart; the trace above shows the
        // same number.
        std::string path = solidPNG("texel" + std::to_string(n++) + ".png", 8, 8, c.texel);
        Sprite* sprite = Sprite::create(path);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(128, 128);
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        sprite->setAdditiveColor(c.additive);
        scene->addChild(sprite);
        frame();
        // The tolerance of 3 leaves room for rounding in the 8-bit channels.
        EXPECT_TRUE(near(pixel(128, 128), c.expected, 3));
        // Otherwise the next case would blend with this one: the half-opaque white of the second
        // row would let the red of the first show through.
        sprite->removeFromParent();
    }
}

TEST_F(SpriteDrawing, ColourTransformTweenMovesColourOpacityAndOffsetsTogether) {
    Sprite* sprite = Sprite::create(solidPNG("white.png", 8, 8, Color4B(255, 255, 255, 255)));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(128, 128);
    scene->addChild(sprite);
    // The tint goes from white to blue and the green offset from 0 to 100, while the alpha stays
    // at 255.
    sprite->runAction(ColorTransformTo::create(1.0f, Color4B(0, 0, 255, 255), Color4F(0, 100, 0, 0)));
    frame(0);    // the action starts
    frame(0.5f); // half way: colour (127, 127, 255), offset green 50
    // Green is the half-way tint plus the half-way offset: 127 + 50 = 177.
    EXPECT_TRUE(near(pixel(128, 128), Color4B(127, 177, 255, 255), 3));
    frame(0.5f);
    // The blue tint now removes all green from the texture, so the 100 left is the offset alone.
    EXPECT_TRUE(near(pixel(128, 128), Color4B(0, 100, 255, 255), 3));
}

TEST_F(SpriteDrawing, FlipsMirrorTheTexture) {
    // 2 x 2 texture: red green on the top row, blue white below.
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Sprite* sprite = Sprite::create(writePNG("quad.png", 2, 2, rgba));
    ASSERT_NE(sprite, nullptr);
    // Nearest sampling keeps each texel a flat square of 32 pixels, with no mixed colours along
    // the seams.
    sprite->getTexture()->setAliasTexParameters();
    sprite->setScale(32);  // 64 x 64 pixels centred at 128,128
    sprite->setPosition(128, 128);
    scene->addChild(sprite);
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), white(255, 255, 255, 255);
    struct Case {
        bool flipX, flipY;
        Color4B topLeft, topRight, bottomLeft;
    };
    // Flipping x swaps the columns, so the top row reads green, red and white comes to the bottom
    // left. Flipping y swaps the rows.
    const Case cases[] = {
        {false, false, red, green, blue},
        {true, false, green, red, white},
        {false, true, blue, white, red},
        {true, true, white, blue, green},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flipX) + std::to_string(c.flipY));
        // Both flags are set outright for each case, so one sprite serves all four in any order.
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        frame();
        // The sprite spans 96..160 on both axes, so 112 and 144 are the middles of the quarters,
        // and y 144 is the upper row.
        EXPECT_TRUE(near(pixel(112, 144), c.topLeft));
        EXPECT_TRUE(near(pixel(144, 144), c.topRight));
        EXPECT_TRUE(near(pixel(112, 112), c.bottomLeft));
    }
}

TEST_F(SpriteDrawing, BlendAddBrightensWhatIsBelow) {
    std::string grey = solidPNG("grey.png", 16, 16, Color4B(100, 100, 100, 255));
    std::string dim = solidPNG("dim.png", 16, 16, Color4B(60, 60, 60, 255));
    Sprite* below = Sprite::create(grey);
    Sprite* normal = Sprite::create(dim);
    Sprite* added = Sprite::create(dim);
    ASSERT_TRUE(below && normal && added);
    // Scaled to 128 x 128, it spans 64..192 and lies under both small sprites, which do not touch
    // each other.
    below->setScale(8);
    below->setPosition(128, 128);
    normal->setPosition(100, 128);
    added->setPosition(156, 128);
    added->setBlendFunc(BlendFunc::additive());
    EXPECT_TRUE(added->isBlendFuncSetByUser());
    // The grey sprite goes in first so that it is drawn first; the additive one needs it already
    // in the frame.
    scene->addChild(below);
    scene->addChild(normal);
    scene->addChild(added);
    frame();
    EXPECT_TRUE(near(pixel(128, 128), Color4B(100, 100, 100, 255)));
    EXPECT_TRUE(near(pixel(100, 128), Color4B(60, 60, 60, 255)));
    // 100 + 60 = 160, where the opaque sprite with normal blending simply replaces the grey with
    // 60.
    EXPECT_TRUE(near(pixel(156, 128), Color4B(160, 160, 160, 255)));
    // A user blend function survives a texture change.
    added->setTexture(TextureCache::instance().addImage(grey));
    EXPECT_EQ(added->getBlendFunc(), BlendFunc::additive());
}

}  // namespace
}  // namespace render_test
