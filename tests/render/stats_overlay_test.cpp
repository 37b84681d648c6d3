// The statistics overlay: drawn over the frame while the statistics are on,
// gone when they are off, and never counted in the figures it shows.
#include <gtest/gtest.h>

#include "engine/debug/StatsOverlay.h"
#include "engine/draw/DrawNode.h"
#include "engine/renderer/Renderer.h"
#include "support/GLTestSupport.h"

namespace {

class StatsOverlay : public render_test::GLSession {
protected:
    void SetUp() override {
        openView(512, 256, 512, 256);
        engine::DrawNode* ground = engine::DrawNode::create();
        ground->drawSolidRect(engine::Vec2(0, 0), engine::Vec2(512, 256), engine::Color4F(0, 0, 1, 1));
        scene->addChild(ground);
        engine::installStatsOverlay(engine::Director::getInstance());
    }
    engine::RenderStats stats() const { return engine::Director::getInstance()->getRenderStats(); }
};

TEST_F(StatsOverlay, DrawsOverTheFrameWithoutCountingItself) {
    engine::Director* director = engine::Director::getInstance();
    for (int i = 0; i < 3; ++i) frame();
    const engine::RenderStats plain = stats();
    EXPECT_TRUE(render_test::near(pixel(20, 20), engine::Color4B(0, 0, 255, 255)));

    director->setDisplayStats(true);
    for (int i = 0; i < 12; ++i) frame();  // the text is laid out every 10 frames
    const engine::RenderStats shown = stats();
    EXPECT_EQ(shown.drawCalls, plain.drawCalls);
    EXPECT_EQ(shown.commands, plain.commands);
    EXPECT_EQ(shown.batches, plain.batches);
    // The graph's panel darkens the blue in the bottom-left corner.
    const engine::Color4B under = pixel(20, 20);
    EXPECT_LT(under.b, 200) << "the overlay's panel is drawn";
    EXPECT_EQ(under.r, under.g);

    director->setDisplayStats(false);
    frame();
    EXPECT_TRUE(render_test::near(pixel(20, 20), engine::Color4B(0, 0, 255, 255))) << "gone when off";
}

TEST_F(StatsOverlay, FrameTimesAddUp) {
    engine::Director* director = engine::Director::getInstance();
    director->setDisplayStats(true);
    frame();
    frame();
    const engine::Director::FrameTimes& t = director->lastFrameTimes();
    EXPECT_GE(t.script, 0);
    EXPECT_GE(t.engine, 0);
    EXPECT_GT(t.render, 0);
    EXPECT_GT(t.interval, 0) << "the wall time since the frame before";
}

}  // namespace
