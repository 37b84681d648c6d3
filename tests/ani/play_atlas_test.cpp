// Atlases made from plain frame images: trimming, the offsets that put a
// trimmed frame back in place, and the varn-atlas tool end to end.
#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "content/ani/AtlasPacker.h"
#include "ani/CCAniNode.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "support/TestSupport.h"

namespace {

// A w x h frame, transparent except the rectangle (x, y, rw, rh) (rows from the top).
engine::Image frameImage(int w, int h, int x, int y, int rw, int rh) {
    engine::Image img;
    img.width = w;
    img.height = h;
    img.channels = 4;
    // Zero bytes give alpha 0 everywhere, so a rectangle of no size leaves the whole frame
    // transparent.
    img.pixels.assign(static_cast<size_t>(w * h * 4), 0);
    for (int r = y; r < y + rh; ++r)
        for (int c = x; c < x + rw; ++c) {
            // Rows are packed without padding, four bytes to a pixel: with w = 10, pixel (2, 1)
            // starts at byte (1 * 10 + 2) * 4 = 48.
            uint8_t* p = &img.pixels[static_cast<size_t>((r * w + c) * 4)];
            p[0] = 200;
            // Green holds the row and blue the column, so a pixel found in a packed atlas tells
            // where it came from. Both are cut to 8 bits, which keeps them distinct only for
            // frames up to 256 pixels a side.
            p[1] = static_cast<uint8_t>(r);
            p[2] = static_cast<uint8_t>(c);
            p[3] = 255;
        }
    return img;
}

}  // namespace

class Atlas : public ::testing::Test {
protected:
    void TearDown() override {
        // Both caches are shared by the whole process. Emptying them keeps a frame or texture
        // loaded by one test from satisfying a look-up in the next.
        engine::SpriteFrameCache::instance().removeSpriteFrames();
        engine::TextureCache::instance().removeAllTextures();
        pool.drain();
    }
    engine::AutoreleasePool pool;
    varn_test::ScratchDir scratch;
};

TEST_F(Atlas, TrimmedFramesSitWhereTheyWereInTheirImage) {
    // Three cases: a frame with a transparent border, one that is opaque to its edges, and one
    // with nothing visible.
    std::vector<an::AtlasFrameInput> in = {{"a.png", frameImage(10, 8, 2, 1, 5, 3)},
                                           {"b.png", frameImage(6, 6, 0, 0, 6, 6)},
                                           {"empty.png", frameImage(4, 4, 0, 0, 0, 0)}};
    an::PackedAtlas atlas;
    std::string error;
    ASSERT_TRUE(an::PackAtlas(in, 64, 2, &atlas, &error)) << error;
    ASSERT_EQ(atlas.frames.size(), 3u);
    // The checks index the result by input position: 0 is a.png, 2 is empty.png.
    const an::AtlasFrame& a = atlas.frames[0];
    EXPECT_EQ(a.width, 5);
    EXPECT_EQ(a.height, 3);
    EXPECT_EQ(a.sourceWidth, 10);
    EXPECT_EQ(atlas.frames[2].width, 1);  // nothing visible: one pixel kept
    // The trimmed pixels were copied: the atlas pixel at a's corner is the
    // source pixel (2, 1).
    const uint8_t* p = &atlas.image.pixels[static_cast<size_t>((a.y * atlas.image.width + a.x) * 4)];
    EXPECT_EQ(p[1], 1);
    EXPECT_EQ(p[2], 2);
    EXPECT_EQ(p[3], 255);

    // The image is called sheet.png rather than actor.png, so the look-up below must take the name
    // from the plist and join it to the plist's folder.
    scratch.write("x/actor.plist", an::AtlasPlistText(atlas, "sheet.png"));
    ASSERT_TRUE(engine::savePNG(scratch.file("x/sheet.png"), atlas.image.pixels.data(), atlas.image.width,
                                atlas.image.height, 4, false));
    EXPECT_EQ(an::CCAniNode::parsePlistTextureFileName(scratch.file("x/actor.plist")), scratch.file("x/sheet.png"));
    ASSERT_TRUE(engine::SpriteFrameCache::instance().addSpriteFramesWithFile(scratch.file("x/actor.plist")));
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("a.png");
    ASSERT_NE(sprite, nullptr);
    // The sprite reports the untrimmed 10 x 8 size, not the 5 x 3 that was packed, so trimming
    // doesn't shift a layout.
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 10);
    EXPECT_FLOAT_EQ(sprite->getContentSize().height, 8);
    // Drawn rectangle's bottom-left inside the content, y up: x 2, y 8 − (1 + 3).
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().x, 2);
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().y, 4);

    // This frame is opaque across all 100 columns, so trimming can't bring it within 64.
    EXPECT_FALSE(an::PackAtlas({{"wide.png", frameImage(100, 2, 0, 0, 100, 2)}}, 64, 2, &atlas, &error));
    // A single pixel would fit easily; what gets it refused is having three channels instead of
    // four.
    engine::Image rgb;
    rgb.width = rgb.height = 1;
    rgb.channels = 3;
    rgb.pixels = {1, 2, 3};
    EXPECT_FALSE(an::PackAtlas({{"rgb.png", rgb}}, 64, 2, &atlas, &error));
}

TEST_F(Atlas, ToolPacksAFolderIntoActorFiles) {
    for (const char* name : {"body.png", "arm.png"}) {
        engine::Image img = frameImage(8, 8, 1, 1, 6, 6);
        ASSERT_TRUE(engine::savePNG(scratch.file(std::string("frames/") + name), img.pixels.data(), 8, 8, 4, false));
    }
    // The command goes through a shell, hence the single quotes around both paths: the frames
    // folder first, then the output folder.
    ani_test::ToolRun run = ani_test::runTool("varn-atlas", "'" + scratch.file("frames") + "' '" + scratch.file("out") + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_TRUE(engine::SpriteFrameCache::instance().addSpriteFramesWithFile(scratch.file("out/actor.plist")));
    // Frames are looked up by their image's file name, extension included.
    EXPECT_NE(engine::SpriteFrameCache::instance().getSpriteFrameByName("arm.png"), nullptr);
    EXPECT_NE(engine::SpriteFrameCache::instance().getSpriteFrameByName("body.png"), nullptr);
    EXPECT_NE(engine::TextureCache::instance().textureForKey(scratch.file("out/actor.png")), nullptr);
    // The input folder was never created, and the tool must report that through its exit status.
    EXPECT_NE(ani_test::runTool("varn-atlas", "'" + scratch.file("nothing") + "' '" + scratch.file("o") + "'").status, 0);
}
