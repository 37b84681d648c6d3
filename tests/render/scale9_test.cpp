// Nine-slice sprites: corners keep their size, edges and centre stretch,
// also from a frame stored turned in its atlas.
#include <gtest/gtest.h>

#include "support/GLTestSupport.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "engine/ui/Scale9Sprite.h"

namespace render_test {
namespace {

using namespace engine;

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kBlack(0, 0, 0, 255);

// The upright image, 30 x 30: a 10-pixel red border whose top-left corner
// is blue, green inside (x right, y down from the top-left).
Color4B imageAt(int x, int y) {
    if (x < 10 && y < 10) return kBlue;
    if (x < 10 || x >= 20 || y < 10 || y >= 20) return kRed;
    return kGreen;
}

class NineSlice : public GLSession {
protected:
    // The image drawn at 90 x 60 with its bottom-left at (20, 20).
    void expectStretched(Scale9Sprite* sprite) {
        ASSERT_NE(sprite, nullptr);
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(20, 20);
        sprite->setPreferredSize(Size(90, 60));
        scene->addChild(sprite);
        frame();
        EXPECT_TRUE(near(pixel(25, 75), kBlue)) << "top-left corner";
        EXPECT_TRUE(near(pixel(40, 75), kRed)) << "the corner keeps its 10 pixels";
        EXPECT_TRUE(near(pixel(25, 50), kRed)) << "left edge";
        EXPECT_TRUE(near(pixel(65, 50), kGreen)) << "centre, stretched";
        EXPECT_TRUE(near(pixel(105, 25), kRed)) << "bottom-right corner";
        EXPECT_TRUE(near(pixel(115, 50), kBlack)) << "outside";
        EXPECT_EQ(drawCalls(), 1u);
        sprite->removeFromParent();
    }
};

TEST_F(NineSlice, CornersKeepTheirSizeWhileEdgesAndCentreStretch) {
    std::vector<uint8_t> upright, turned(30 * 30 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            Color4B c = imageAt(x, y);
            upright.insert(upright.end(), {c.r, c.g, c.b, c.a});
            // Stored turned 90 degrees clockwise, as atlas packers do.
            uint8_t* p = &turned[size_t(x * 30 + (29 - y)) * 4];
            p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
        }
    expectStretched(Scale9Sprite::create(writePNG("upright.png", 30, 30, upright), Rect(10, 10, 10, 10)));
    Texture2D* atlas = TextureCache::instance().addImage(writePNG("turned.png", 30, 30, turned));
    ASSERT_NE(atlas, nullptr);
    SpriteFrame* frame = SpriteFrame::createWithTexture(atlas, Rect(0, 0, 30, 30), true, Vec2(), Size(30, 30));
    expectStretched(Scale9Sprite::createWithSpriteFrame(frame, Rect(10, 10, 10, 10)));
    // Empty insets cut the image in thirds: the same here.
    expectStretched(Scale9Sprite::create(scratch.file("upright.png")));
}

}  // namespace
}  // namespace render_test
