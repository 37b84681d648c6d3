// Scroll views clip their content to the visible rectangle (scissor), and a
// view inside another draws only where both are visible.
#include <gtest/gtest.h>

#include "engine/sprites/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "support/GLTestSupport.h"

namespace render_test {
namespace {

using namespace engine;

class ScrollClipping : public GLSession {};

TEST_F(ScrollClipping, ContentOutsideTheViewIsNotDrawnAndNestedViewsIntersect) {
    // 256 x 256 frame showing a 256 x 256 design: one pixel per unit.
    const std::string white = solidPNG("white.png", 200, 200, Color4B(255, 255, 255, 255));
    ScrollView* outer = ScrollView::create(Size(100, 100), nullptr);
    outer->setPosition(50, 50);  // shows 50 … 150 on both axes
    Sprite* fill = Sprite::create(white);
    ASSERT_NE(fill, nullptr);
    fill->setPosition(100, 100);  // covers 0 … 200 of the container
    outer->addChild(fill);
    scene->addChild(outer);
    frame();
    const Color4B on(255, 255, 255, 255), off(0, 0, 0, 255);
    EXPECT_TRUE(near(pixel(100, 100), on));
    EXPECT_TRUE(near(pixel(51, 51), on));
    EXPECT_TRUE(near(pixel(148, 148), on));
    EXPECT_TRUE(near(pixel(48, 100), off));
    EXPECT_TRUE(near(pixel(152, 100), off));
    EXPECT_TRUE(near(pixel(100, 48), off));
    EXPECT_TRUE(near(pixel(100, 160), off));

    // Without clipping the sprite shows whole (50 … 250).
    outer->setClippingToBounds(false);
    frame();
    EXPECT_TRUE(near(pixel(200, 200), on));
    outer->setClippingToBounds(true);

    // A view at container (70, 70), 100 x 100: world 120 … 220, cut by the
    // outer view at 150.
    fill->removeFromParent();
    ScrollView* inner = ScrollView::create(Size(100, 100), nullptr);
    inner->setPosition(70, 70);
    Sprite* innerFill = Sprite::create(white);
    innerFill->setPosition(100, 100);
    inner->addChild(innerFill);
    outer->addChild(inner);
    frame();
    EXPECT_TRUE(near(pixel(135, 135), on));
    EXPECT_TRUE(near(pixel(118, 135), off));  // outside the inner view
    EXPECT_TRUE(near(pixel(160, 135), off));  // inside the inner view, outside the outer
    EXPECT_TRUE(near(pixel(135, 160), off));

    // After the views, nothing is clipped any more.
    Sprite* after = Sprite::create(solidPNG("after.png", 10, 10, Color4B(255, 255, 255, 255)));
    after->setPosition(230, 20);
    scene->addChild(after);
    frame();
    EXPECT_TRUE(near(pixel(230, 20), on));
}

}  // namespace
}  // namespace render_test
