// Sprite frames from property-list atlases, animations, and their caches.
#include <gtest/gtest.h>

#include "support/GLTestSupport.h"
#include "engine/sprites/Animate.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"

namespace render_test {
namespace {

using namespace engine;

const Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255),
    kYellow(255, 255, 0, 255), kBlack(0, 0, 0, 255);

// The frames go in as ready-made XML, so the caller must use the keys that belong to the given
// format. An empty textureFile leaves the key out altogether, which makes the loader derive the
// image name from the plist's.
std::string plistWithFrames(const std::string& frames, int format, const std::string& textureFile) {
    std::string meta = "<key>format</key><integer>" + std::to_string(format) + "</integer>";
    if (!textureFile.empty()) meta += "<key>textureFileName</key><string>" + textureFile + "</string>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>frames</key><dict>" + frames + "</dict><key>metadata</key><dict>" + meta +
           "</dict></dict></plist>\n";
}

class Atlas : public GLSession {
protected:
    // 32 x 32 atlas: "up.png" is a 20 x 10 frame (quadrants red green over
    // blue white) packed turned 90 degrees clockwise at (2, 2); "trim.png" is
    // a yellow 4 x 4 rect trimmed out of an 8 x 8 source, at (24, 2).
    void writeAtlas() {
        // Starts fully transparent, so anything sampled outside the two packed frames shows the
        // background.
        std::vector<uint8_t> rgba(32 * 32 * 4, 0);
        auto put = [&](int x, int y, Color4B c) {
            // Rows run from the top, four bytes to a pixel: (2, 2) starts at byte (2 * 32 + 2) * 4
            // = 264.
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            p[0] = c.r; p[1] = c.g; p[2] = c.b; p[3] = c.a;
        };
        // The upright size. Turned, the frame takes 10 columns (2 to 11) and 20 rows (2 to 21) of
        // the sheet.
        const int W = 20, H = 10;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                Color4B c = y < H / 2 ? (x < W / 2 ? kRed : kGreen) : (x < W / 2 ? kBlue : kWhite);
                // The upright top-left pixel (0, 0) lands at (11, 2), the top right of the packed
                // area, and the bottom-left one (0, 9) lands at (2, 2).
                put(2 + (H - 1 - y), 2 + x, c);  // clockwise turn
            }
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) put(24 + x, 2 + y, kYellow);
        writePNG("atlas/sheet.png", 32, 32, rgba);
        // For the turned frame the plist gives the upright size, {20,10}, although the sheet holds
        // 10 x 20 pixels. The trim offset {2,-2} runs from the source centre to the rect's centre
        // with y up: (4, 4) becomes (6, 2), so the rect covers x 4 to 8 and y 0 to 4.
        scratch.write("atlas/actor.plist",
                      plistWithFrames("<key>up.png</key><dict><key>frame</key><string>{{2,2},{20,10}}</string>"
                                      "<key>offset</key><string>{0,0}</string><key>rotated</key><true/>"
                                      "<key>sourceSize</key><string>{20,10}</string></dict>"
                                      "<key>trim.png</key><dict><key>frame</key><string>{{24,2},{4,4}}</string>"
                                      "<key>offset</key><string>{2,-2}</string><key>rotated</key><false/>"
                                      "<key>sourceSize</key><string>{8,8}</string></dict>",
                                      2, "sheet.png"));
    }
};

TEST_F(Atlas, RotatedFrameDrawsUpright) {
    writeAtlas();
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile(scratch.file("atlas/actor.plist")));
    SpriteFrame* packed = SpriteFrameCache::instance().getSpriteFrameByName("up.png");
    ASSERT_NE(packed, nullptr);
    EXPECT_TRUE(packed->isRotated());
    Sprite* sprite = Sprite::createWithSpriteFrameName("up.png");
    ASSERT_NE(sprite, nullptr);
    // The content size is the upright one, so layout code need not know that the frame was packed
    // turned.
    EXPECT_EQ(sprite->getContentSize(), Size(20, 10));
    // Nearest-pixel sampling keeps neighbouring colours from blending when the frame is drawn at
    // twice its size.
    sprite->getTexture()->setAliasTexParameters();
    sprite->setScale(2);
    sprite->setPosition(64, 64);  // covers x 44..84, y 54..74
    scene->addChild(sprite);
    frame();
    // The four samples are the centres of the quadrants, with y going up, so the upper colours are
    // at y 69 and the lower ones at 59. A turn in the wrong direction would swap them. The fifth
    // sample lies left of the sprite.
    EXPECT_TRUE(near(pixel(54, 69), kRed));
    EXPECT_TRUE(near(pixel(74, 69), kGreen));
    EXPECT_TRUE(near(pixel(54, 59), kBlue));
    EXPECT_TRUE(near(pixel(74, 59), kWhite));
    EXPECT_TRUE(near(pixel(40, 64), kBlack));
    // Flipped on x, the turned frame mirrors like an upright one.
    sprite->setFlippedX(true);
    frame();
    EXPECT_TRUE(near(pixel(54, 69), kGreen));
    EXPECT_TRUE(near(pixel(74, 59), kBlue));
}

TEST_F(Atlas, TrimmedFrameKeepsItsPlaceInTheSourceSize) {
    writeAtlas();
    ASSERT_TRUE(SpriteFrameCache::instance().addSpriteFramesWithFile(scratch.file("atlas/actor.plist")));
    Sprite* sprite = Sprite::createWithSpriteFrameName("trim.png");
    ASSERT_NE(sprite, nullptr);
    // The size is that of the untrimmed source, so swapping in trimmed frames does not shift or
    // resize the sprite.
    EXPECT_EQ(sprite->getContentSize(), Size(8, 8));
    sprite->setScale(4);
    sprite->setPosition(200, 200);  // content 184..216; the rect sits at x 4..8, y 0..4 of it
    scene->addChild(sprite);
    frame();
    // At scale 4 the rect covers x 200 to 216 and y 184 to 200, with its centre at (208, 192). The
    // other two points are inside the content area but in its trimmed part, so nothing is drawn
    // there.
    EXPECT_TRUE(near(pixel(208, 192), kYellow));
    EXPECT_TRUE(near(pixel(192, 192), kBlack));
    EXPECT_TRUE(near(pixel(208, 208), kBlack));
}

TEST_F(Atlas, LayoutsZeroToThreeAndTheDefaultImageName) {
    // Two separate images, so that the texture checks can tell a derived image name from one given
    // in the plist.
    solidPNG("plain.png", 64, 64, kWhite);
    solidPNG("named.png", 64, 64, kWhite);
    // Layout 0, no textureFileName: the image is the plist's name with .png.
    scratch.write("plain.plist",
                  plistWithFrames("<key>a</key><dict><key>x</key><real>1</real><key>y</key><real>2</real>"
                                  "<key>width</key><real>3</real><key>height</key><real>4</real>"
                                  "<key>offsetX</key><real>0.5</real><key>offsetY</key><real>-1</real>"
                                  "<key>originalWidth</key><integer>-6</integer>"
                                  "<key>originalHeight</key><integer>7</integer></dict>",
                                  0, ""));
    scratch.write("one.plist", plistWithFrames("<key>b</key><dict><key>frame</key><string>{{5,6},{7,8}}</string>"
                                               "<key>offset</key><string>{1,2}</string>"
                                               "<key>sourceSize</key><string>{9,10}</string></dict>",
                                               1, "named.png"));
    // Layout 3 has its own key names for the same facts and may list aliases, which are further
    // names for the frame.
    scratch.write("three.plist",
                  plistWithFrames("<key>c</key><dict><key>textureRect</key><string>{{10,11},{12,13}}</string>"
                                  "<key>spriteSize</key><string>{12,13}</string>"
                                  "<key>spriteOffset</key><string>{-1,-2}</string>"
                                  "<key>spriteSourceSize</key><string>{14,15}</string>"
                                  "<key>textureRotated</key><true/>"
                                  "<key>aliases</key><array><string>c-alias</string></array></dict>",
                                  3, "named.png"));
    auto& cache = SpriteFrameCache::instance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile(scratch.file("plain.plist")));
    ASSERT_TRUE(cache.addSpriteFramesWithFile(scratch.file("one.plist")));
    ASSERT_TRUE(cache.addSpriteFramesWithFile(scratch.file("three.plist")));

    SpriteFrame* a = cache.getSpriteFrameByName("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(a->getOffset(), Vec2(0.5f, -1));
    // The plist says -6 for the width; the sign is dropped on reading.
    EXPECT_EQ(a->getOriginalSize(), Size(6, 7));
    // The plist named no image, so "plain.plist" must have led to "plain.png" in the same folder,
    // under its full path as the cache key.
    EXPECT_EQ(a->getTexture(), TextureCache::instance().textureForKey(scratch.file("plain.png")));

    SpriteFrame* b = cache.getSpriteFrameByName("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getRect(), Rect(5, 6, 7, 8));
    // This entry has no rotated key, and a frame without one counts as upright.
    EXPECT_FALSE(b->isRotated());
    EXPECT_EQ(b->getOriginalSize(), Size(9, 10));
    EXPECT_EQ(b->getTexture(), TextureCache::instance().textureForKey(scratch.file("named.png")));

    SpriteFrame* c = cache.getSpriteFrameByName("c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getRect(), Rect(10, 11, 12, 13));
    EXPECT_TRUE(c->isRotated());
    EXPECT_EQ(c->getOffset(), Vec2(-1, -2));
    EXPECT_EQ(c->getOriginalSize(), Size(14, 15));
    // The alias answers with the very same frame object, not with a copy.
    EXPECT_EQ(cache.getSpriteFrameByName("c-alias"), c);

    // Null stands for a plist without a texture name: only the extension changes and the folder is
    // kept.
    EXPECT_EQ(SpriteFrameCache::textureFileForPlist("ui/actor.plist", nullptr), "ui/actor.png");
}

TEST_F(Atlas, RemovingAFileTakesOutOnlyTheFramesItAdded) {
    solidPNG("x.png", 16, 16, kWhite);
    // The entries differ only in name, so the checks below depend on which names are registered
    // and not on the rects.
    auto frameEntry = [](const std::string& name) {
        return "<key>" + name + "</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>"
               "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{4,4}</string></dict>";
    };
    scratch.write("first.plist", plistWithFrames(frameEntry("shared") + frameEntry("only-first"), 1, "x.png"));
    scratch.write("second.plist", plistWithFrames(frameEntry("shared") + frameEntry("only-second"), 1, "x.png"));
    auto& cache = SpriteFrameCache::instance();
    ASSERT_TRUE(cache.addSpriteFramesWithFile(scratch.file("first.plist")));
    ASSERT_TRUE(cache.addSpriteFramesWithFile(scratch.file("second.plist")));  // replaces "shared"
    cache.removeSpriteFramesFromFile(scratch.file("first.plist"));
    EXPECT_EQ(cache.getSpriteFrameByName("only-first"), nullptr);
    // Both files list "shared", but the second one replaced it. Removing the first file must leave
    // it alone, since the frame now belongs to the file loaded later.
    EXPECT_NE(cache.getSpriteFrameByName("shared"), nullptr);
    EXPECT_NE(cache.getSpriteFrameByName("only-second"), nullptr);
    // The file is no longer marked as loaded once its frames are removed.
    EXPECT_FALSE(cache.isFileLoaded(scratch.file("first.plist")));
    // Loading the file again brings its frames back.
    ASSERT_TRUE(cache.addSpriteFramesWithFile(scratch.file("first.plist")));
    EXPECT_NE(cache.getSpriteFrameByName("only-first"), nullptr);

    // A missing plist, or one whose image is missing, fails without frames.
    EXPECT_FALSE(cache.addSpriteFramesWithFile(scratch.file("missing.plist")));
    scratch.write("noimage.plist", plistWithFrames(frameEntry("ghost"), 1, "nowhere.png"));
    EXPECT_FALSE(cache.addSpriteFramesWithFile(scratch.file("noimage.plist")));
    // The plist itself was readable, but no frame may be registered when its image cannot be
    // loaded.
    EXPECT_EQ(cache.getSpriteFrameByName("ghost"), nullptr);
}

TEST_F(Atlas, AnimationPlaysItsFramesAndRestoresTheOriginal) {
    writeAtlas();
    auto& frames = SpriteFrameCache::instance();
    ASSERT_TRUE(frames.addSpriteFramesWithFile(scratch.file("atlas/actor.plist")));
    SpriteFrame* up = frames.getSpriteFrameByName("up.png");
    SpriteFrame* trim = frames.getSpriteFrameByName("trim.png");
    // trim comes first although the sprite starts on up, so each step of the animation is a
    // visible change.
    Animation* animation = Animation::createWithSpriteFrames({trim, up}, 0.1f);
    animation->setRestoreOriginalFrame(true);
    AnimationCache::instance().addAnimation(animation, "walk");
    ASSERT_EQ(AnimationCache::instance().getAnimation("walk"), animation);
    // Two frames of 0.1 seconds each.
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.2f);

    Sprite* sprite = Sprite::createWithSpriteFrameName("up.png");
    ASSERT_NE(sprite, nullptr);
    scene->addChild(sprite);
    sprite->runAction(Animate::create(AnimationCache::instance().getAnimation("walk")));
    // A step of zero gets the action going before time counts. After 0.05 s the first slot shows
    // trim, at 0.15 s the second shows up, and at 0.25 s the 0.2 s animation is over.
    frame(0);
    frame(0.05f);
    EXPECT_TRUE(sprite->isFrameDisplayed(trim));
    frame(0.1f);
    EXPECT_TRUE(sprite->isFrameDisplayed(up));
    // Puts trim in by hand before the last step. Otherwise up would still be showing from the
    // second slot, and the check could pass without anything being restored.
    sprite->setSpriteFrame(trim);
    frame(0.1f);  // the end: back to the frame shown when it started (up)
    EXPECT_TRUE(sprite->isFrameDisplayed(up));
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);

    // The cache is shared by the whole process, so the entry would otherwise remain after this
    // test.
    AnimationCache::instance().removeAnimation("walk");
    EXPECT_EQ(AnimationCache::instance().getAnimation("walk"), nullptr);
}

}  // namespace
}  // namespace render_test
