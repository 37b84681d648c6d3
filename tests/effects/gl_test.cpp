// Effects drawn by the GL renderer and read back: the blade's strip, the
// blur's spread against an unblurred copy, captures equal to the frame they
// captured, a combined effect's frames in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstring>

#include "ani/CAniNodeCacheManager.h"
#include "ani/CCAniSprite.h"
#include "ani/CComEffNode.h"
#include "ani/ComEffectParserJson.h"
#include "ani/AniRecords.h"
#include "effects/CCBlade.h"
#include "effects/SpriteBlur.h"
#include "engine/events/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/Shaders.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "script/luaVarn.h"
#include "engine/script/LuaBinding.h"
#include "engine/script/LuaStack.h"
#include "support/GLTestSupport.h"

namespace render_test {
namespace {

using namespace engine;

const Color4B kBlack(0, 0, 0, 255), kWhite(255, 255, 255, 255);

// Every test here follows one path: write images or descriptions into the scratch folder, load
// them through the engine's caches, put the node on the scene, draw with frame() and read single
// pixels back. Expected positions are in a frame 256 pixels square with y running upwards, so a
// sprite 64 wide centred at x 192 has its left edge at x 160.
class EffectsGL : public GLSession {
protected:
    void SetUp() override {
        GLSession::SetUp();
        FileUtils& files = FileUtils::instance();
        // Saved before the two paths are added, so TearDown can put back exactly the list the test
        // started with.
        saved = files.getSearchPaths();
        // The blur's shader files are found through this folder: once it leaves the search paths,
        // as in MissingShaderFilesGiveNoSprite, the blur factories return null.
        files.addSearchPath(std::string(VARN_SOURCE_DIR) + "/samples/demo/assets");
        files.addSearchPath(scratch.path());
    }
    void TearDown() override {
        FileUtils::instance().setSearchPaths(saved);
        GLSession::TearDown();
        // The three caches are shared by the whole process and tests reuse names such as "f0.png"
        // and "eff.plist", so anything left in them would still be there for the next test.
        an::ComEffectParserJson::eff_datas().clear();
        SpriteFrameCache::instance().removeSpriteFrames();
        TextureCache::instance().removeAllTextures();
    }
    // 64 x 64, black with a white band of columns 30 … 33.
    Texture2D* bandTexture() {
        // Four bytes per pixel, row after row from the top: pixel (x, y) starts at byte (y * 64 +
        // x) * 4. Alpha is 255 everywhere, so a blur changes only the colour.
        std::vector<uint8_t> rgba(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint8_t v = x >= 30 && x <= 33 ? 255 : 0;
                uint8_t* p = &rgba[size_t(y * 64 + x) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        return TextureCache::instance().addImage(writePNG("band.png", 64, 64, rgba));
    }
    // An effect folder of 4 frames of 16 x 16 at 10 fps, frame k all of
    // colours[k], in one atlas row.
    static constexpr Color4B colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    // Writes the three files an effect folder needs: the atlas image, the plist that cuts it into
    // frames, and the description that orders them. The names f0.png to f3.png must agree between
    // plist and description, as a listed name the atlas does not know is left out of playback.
    void writeColourEffect(const std::string& folder) {
        std::vector<uint8_t> rgba(64 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 64; ++x) {
                // Sixteen columns per colour: x 37 gives 37 / 16 = 2, so it is blue and belongs to
                // frame 2, whose rectangle starts at x 32.
                const Color4B& c = colours[x / 16];
                uint8_t* p = &rgba[size_t(y * 64 + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        writePNG(folder + "/eff.png", 64, 16, rgba);
        std::string frames;
        for (int i = 0; i < 4; ++i)
            frames += "<key>f" + std::to_string(i) + ".png</key><dict><key>frame</key><string>{{" +
                      std::to_string(16 * i) + ",0},{16,16}}</string><key>offset</key><string>{0,0}</string>"
                      "<key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>";
        scratch.write(folder + "/eff.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" +
                                          frames + "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                                          "<key>textureFileName</key><string>eff.png</string></dict></dict></plist>");
        scratch.write(folder + "/eff.json",
                      R"({"ani_s": {"imgs": ["f0.png", "f1.png", "f2.png", "f3.png"], "fr": 4}, "fps": 10})");
    }
    // The index of the colour at (x, y); -1 for none of them.
    int colourAt(int x, int y) {
        const Color4B c = pixel(x, y);
        for (int k = 0; k < 4; ++k)
            if (near(c, colours[k], 3)) return k;
        return -1;
    }
    // The node alone on the scene, at its centre, drawn.
    void showAlone(Node* node) {
        // The old children go first, so nothing drawn earlier can lie under or over the pixels the
        // test reads. A node that is needed again must be held by a RefPtr, since the scene gives
        // up its reference here.
        scene->removeAllChildren();
        node->setPosition(128, 128);
        scene->addChild(node);
        frame();
    }
    std::vector<std::string> saved;
};

TEST_F(EffectsGL, BladeDrawsOneStripFromTipToTail) {
    Texture2D* white = TextureCache::instance().addImage(solidPNG("white.png", 8, 8, kWhite));
    RefPtr<varn::CCBlade> blade(varn::CCBlade::bladeWithMaximumPoint(40));
    blade->release();  // the RefPtr holds it
    blade->setTexture(white);
    blade->set_width(10);
    scene->addChild(blade.get());
    // Points from 40 to 200 in steps of 8 make 21, fewer than the maximum of 40, so the tail at x
    // 40 is still part of the strip when it is drawn.
    for (float x = 40; x <= 200; x += 8) blade->push(Vec2(x, 128));
    frame();
    EXPECT_EQ(drawCalls(), 1u);
    // widest just behind the tip (the newest point, x 200), narrowing to the tail
    EXPECT_TRUE(near(pixel(190, 128), kWhite, 8));
    // Near the tip a pixel 7 above the centre line is still white and one 14 above is black, so
    // the width of 10 reaches out to each side of the line. Near the tail even 6 above is already
    // black.
    EXPECT_TRUE(near(pixel(190, 135), kWhite, 8));
    EXPECT_TRUE(near(pixel(190, 142), kBlack, 8));
    EXPECT_TRUE(near(pixel(60, 128), kWhite, 8));
    EXPECT_TRUE(near(pixel(60, 134), kBlack, 8));
    EXPECT_TRUE(near(pixel(210, 128), kBlack, 8));  // past the tip
    EXPECT_TRUE(near(pixel(30, 128), kBlack, 8));   // past the tail
}

TEST_F(EffectsGL, GaussianWeightsForRadiusTen) {
    // Direction (1, 0) blurs along x, so the texel size lands in component 0. The cases further
    // down use (0, 1) and therefore read component 1.
    varn::SpriteBlur2* pass = varn::SpriteBlur2::createWithTexture(bandTexture(), Vec2(1, 0), 10, 1);
    ASSERT_NE(pass, nullptr);
    ASSERT_EQ(pass->getRadius(), 10);
    const float* w = pass->getWeights();
    // exp(-4.4999995 (i/9)^2) / 8.355428, centre 1 - 2 (w1 + ... + w9)
    EXPECT_NEAR(w[1], 0.113215, 1e-6);
    EXPECT_NEAR(w[9], 0.00132956, 1e-7);
    EXPECT_NEAR(w[0], 0.221002, 1e-5);
    // Each weight but the centre one is applied on both sides, hence the factor 2. A sum other
    // than 1 would brighten or darken the whole picture. Radius 10 uses weights 0 to 9, so w[10]
    // stays 0.
    double sum = w[0];
    for (int i = 1; i < 10; ++i) sum += 2.0 * w[i];
    EXPECT_NEAR(sum, 1.0, 1e-6);
    EXPECT_EQ(w[10], 0.0f);
    EXPECT_FLOAT_EQ(pass->getPixelSize()[0], 1.0f / 64);

    // The radius is range / step in whole numbers, held between 0 and 64, and the distance between
    // taps is step / 64 on this texture. So 12 / 2 gives 6, 1 / 2 gives 0, 1000 / 1 is cut to 64,
    // a step of 0 counts as 1, and a range of -5 gives 0.
    const struct {
        int range, step, radius;
        float pixelSize;
    } cases[] = {{12, 2, 6, 2.0f / 64}, {1, 2, 0, 2.0f / 64}, {1000, 1, 64, 1.0f / 64}, {10, 0, 10, 1.0f / 64},
                 {-5, 1, 0, 1.0f / 64}};
    for (const auto& c : cases) {
        pass->calculateGaussianWeights(Size(64, 64), Vec2(0, 1), c.range, c.step);
        EXPECT_EQ(pass->getRadius(), c.radius) << c.range << "/" << c.step;
        EXPECT_FLOAT_EQ(pass->getPixelSize()[1], c.pixelSize) << c.range << "/" << c.step;
        // With a radius of 0 there are no taps beside the centre, which then has to carry the full
        // weight of 1.
        EXPECT_FLOAT_EQ(pass->getWeights()[0], c.radius <= 1 ? 1.0f : pass->getWeights()[0]);
    }
}

TEST_F(EffectsGL, TextureBlurSpreadsTheBandAndKeepsItUpright) {
    Texture2D* band = bandTexture();
    Sprite* sharp = Sprite::createWithTexture(band);
    sharp->setPosition(64, 128);
    scene->addChild(sharp);
    Sprite* blurred = varn::TextureBlur::create(band, 10);
    ASSERT_NE(blurred, nullptr);
    blurred->setPosition(192, 128);
    scene->addChild(blurred);
    frame();
    // column 30 + 32 = 62 is the band's left edge in the sharp copy
    EXPECT_TRUE(near(pixel(32 + 31, 128), kWhite, 4));
    EXPECT_TRUE(near(pixel(32 + 26, 128), kBlack, 4));
    // The blurred copy starts at x 160, so these are texture columns 31, 26 and 5. By the radius
    // 10 weights checked above, column 26 would gather w4 + w5 + w6 + w7, about 0.103 of the
    // band's 255 or 26, just over the bound of 20. Column 5 is 25 columns from the band, beyond
    // the 9 that the taps reach.
    const Color4B centre = pixel(160 + 31, 128), side = pixel(160 + 26, 128), far = pixel(160 + 5, 128);
    EXPECT_LT(centre.r, 230);  // the band's light went sideways
    EXPECT_GT(centre.r, side.r);
    EXPECT_GT(side.r, 20);
    EXPECT_LT(far.r, 4);
    // spread only across the band: along it every row is alike
    EXPECT_TRUE(near(pixel(160 + 26, 110), side, 3));

    // An image with a red top half comes out with its red on top.
    std::vector<uint8_t> rgba(32 * 32 * 4, 255);
    // Every byte starts at 255, so clearing green and blue turns the first 16 rows red and leaves
    // the others white.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) rgba[size_t(y * 32 + x) * 4 + 1] = rgba[size_t(y * 32 + x) * 4 + 2] = 0;
    Sprite* redTop = varn::TextureBlur::create(TextureCache::instance().addImage(writePNG("red.png", 32, 32, rgba)), 4);
    ASSERT_NE(redTop, nullptr);
    showAlone(redTop);
    // The sprite covers y 112 to 144 and its colours meet at 128. Both probes sit about 12 rows
    // from that line, out of reach of a blur of range 4, so each must show its pure colour; a
    // flipped picture would swap them.
    EXPECT_TRUE(near(pixel(128, 140), Color4B(255, 0, 0, 255), 6));
    EXPECT_TRUE(near(pixel(128, 116), kWhite, 6));
}

// Without a step (from C++ or from a script) the blur takes one texel per
// tap: the same picture as step 1, not the one of step 2.
TEST_F(EffectsGL, TextureBlurStepsOneTexelUnlessToldOtherwise) {
    Texture2D* band = bandTexture();
    std::unique_ptr<LuaStack> stack(LuaStack::create());
    lua_State* L = stack->getLuaState();
    // The script classes have to be registered before the chunk runs, or the name TextureBlur
    // would mean nothing to it.
    tolua_luaVarn_open(L);
    script::pushRefByName(L, band, "Texture2D");
    lua_setglobal(L, "band");
    ASSERT_EQ(luaL_dostring(L, "return TextureBlur:create(band, 10)"), 0) << lua_tostring(L, -1);
    const script::ObjectBox* box = script::toBox(L, -1);
    ASSERT_NE(box, nullptr);
    // The box holds an untyped pointer, so it is first taken as a Ref and only then cast to Sprite
    // with a check. The RefPtr takes its own reference before the pop removes the script's value
    // from the Lua stack.
    RefPtr<Sprite> fromScript(dynamic_cast<Sprite*>(static_cast<Ref*>(box->ptr)));
    lua_pop(L, 1);
    ASSERT_NE(fromScript.get(), nullptr);
    // The order matters below: copy 0 uses the C++ default, copy 1 the script's default, copy 2 is
    // the reference with step 1 and copy 3 has step 2.
    Sprite* blurs[] = {varn::TextureBlur::create(band, 10), fromScript.get(), varn::TextureBlur::create(band, 10, 1),
                       varn::TextureBlur::create(band, 10, 2)};
    int column = 0;
    for (Sprite* blur : blurs) {
        ASSERT_NE(blur, nullptr);
        // Centres at 32, 96, 160 and 224 put the four copies side by side without overlap, so
        // column x of copy k is read at 64 * k + x.
        blur->setPosition(32.0f + 64.0f * float(column++), 128);
        scene->addChild(blur);
    }
    frame();
    // columns across the band's side in each copy (its left edge at 30)
    auto side = [&](int copy) {
        std::vector<int> reds;
        for (int x = 18; x < 30; ++x) reds.push_back(pixel(64 * copy + x, 128).r);
        return reds;
    };
    const std::vector<int> stepOne = side(2);
    // Index 10 is column 28, two columns left of the band. It must be lit, or the comparisons that
    // follow could pass on copies that are all black.
    EXPECT_GT(stepOne[10], 20);  // the light went sideways
    for (int copy : {0, 1}) {
        const std::vector<int> reds = side(copy);
        ASSERT_EQ(reds.size(), stepOne.size());
        for (size_t i = 0; i < reds.size(); ++i) EXPECT_NEAR(reds[i], stepOne[i], 1) << copy << " at " << i;
    }
    int largest = 0;
    const std::vector<int> stepTwo = side(3);
    for (size_t i = 0; i < stepTwo.size(); ++i) largest = std::max(largest, std::abs(stepTwo[i] - stepOne[i]));
    EXPECT_GT(largest, 6) << "step 2 blurs otherwise";
}

TEST_F(EffectsGL, CapturesEqualTheFrameTheyCaptured) {
    // The RefPtrs keep both sprites alive while removeAllChildren takes them off the scene, since
    // they are put back for the next capture.
    RefPtr<Sprite> red(Sprite::create(solidPNG("r.png", 40, 30, Color4B(255, 0, 0, 255))));
    red->setPosition(60, 70);
    RefPtr<Sprite> blue(Sprite::create(solidPNG("b.png", 50, 20, Color4B(0, 0, 255, 255))));
    blue->setPosition(180, 200);
    scene->addChild(red.get());
    scene->addChild(blue.get());
    frame();
    std::vector<Color4B> before;
    // The centre of each sprite, a point near a corner of each, and two points of background. Red
    // covers x 40 to 80 and y 55 to 85, so (45, 58) is just inside; a capture that was mirrored,
    // shifted or scaled would miss some of them.
    const int points[][2] = {{60, 70}, {180, 200}, {10, 10}, {45, 58}, {200, 205}, {128, 128}};
    for (const auto& p : points) before.push_back(pixel(p[0], p[1]));
    ASSERT_TRUE(near(before[0], Color4B(255, 0, 0, 255)));

    for (int kind = 0; kind < 2; ++kind) {
        Sprite* capture = kind == 0 ? varn::captureScreen(0) : varn::captureScreen2(0);
        ASSERT_NE(capture, nullptr) << kind;
        RefPtr<Sprite> keep(capture);
        scene->removeAllChildren();
        capture->setPosition(128, 128);
        scene->addChild(capture);
        frame();
        size_t i = 0;
        for (const auto& p : points) EXPECT_TRUE(near(pixel(p[0], p[1]), before[i++])) << kind << ": " << p[0] << "," << p[1];
        EXPECT_EQ(i, 6u);
        // Puts the original scene back and draws it, so the second kind of capture, and the
        // blurred one after the loop, start from the same picture as the first.
        scene->removeAllChildren();
        scene->addChild(red.get());
        scene->addChild(blue.get());
        frame();
    }

    Sprite* frosted = varn::captureScreenBlur(12, 2);
    ASSERT_NE(frosted, nullptr);
    scene->addChild(frosted);
    frosted->setPosition(128, 128);
    // The originals leave only after the capture was made and before the next draw, so the pixels
    // read below come from the blurred copy alone.
    scene->removeChild(red.get());
    scene->removeChild(blue.get());
    frame();
    EXPECT_FLOAT_EQ(frosted->getScaleX(), 1);
    const Color4B inside = pixel(60, 70), edge = pixel(60, 52);
    EXPECT_GT(inside.r, 150);
    EXPECT_GT(edge.r, 10);   // spread past the red rectangle's edge (y 55)
    EXPECT_LT(edge.r, 200);
}

// Both captures hold their rows bottom first (a read-back, a render
// texture): blurred, a frame with red over white stays red over white, and
// the blurred copy keeps the capture's scale.
TEST_F(EffectsGL, BlurredCapturesOfEitherKindStayUpright) {
    // Each sprite fills half the frame, red the upper and white the lower, so a capture turned
    // upside down on its way through the blur would swap the two colours read at y 230 and y 26.
    RefPtr<Sprite> red(Sprite::create(solidPNG("r.png", 256, 128, Color4B(255, 0, 0, 255))));
    red->setPosition(128, 192);
    RefPtr<Sprite> white(Sprite::create(solidPNG("w.png", 256, 128, kWhite)));
    white->setPosition(128, 64);
    const struct {
        const char* name;
        Sprite* (*capture)(int);
    } sources[] = {{"read-back", &varn::captureScreen}, {"off screen", &varn::captureScreen2}};
    int n = 0;
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        scene->removeAllChildren();
        scene->addChild(red.get());
        scene->addChild(white.get());
        frame();
        RefPtr<Sprite> capture(source.capture(0));
        ASSERT_NE(capture.get(), nullptr);
        capture->setScale(1.0f);
        Sprite* blurred = varn::TextureBlur::createLike(capture.get(), 4);
        ASSERT_NE(blurred, nullptr);
        showAlone(blurred);
        EXPECT_TRUE(near(pixel(128, 230), Color4B(255, 0, 0, 255), 6));
        EXPECT_TRUE(near(pixel(128, 26), kWhite, 6));
        // the scale of the picture, whatever it is
        capture->setScaleX(0.5f);
        capture->setScaleY(2.0f);
        Sprite* scaled = varn::TextureBlur::createLike(capture.get(), 4);
        ASSERT_NE(scaled, nullptr);
        EXPECT_FLOAT_EQ(scaled->getScaleX(), 0.5f);
        EXPECT_FLOAT_EQ(scaled->getScaleY(), 2.0f);
        ++n;
    }
    EXPECT_EQ(n, 2);
    EXPECT_EQ(varn::TextureBlur::createLike(nullptr, 4), nullptr);
}

TEST_F(EffectsGL, BlurProgramsAreRebuiltOnComingToForeground) {
    varn::SpriteBlur* blur = varn::SpriteBlur::createWithTexture(bandTexture());
    ASSERT_NE(blur, nullptr);
    blur->setBlurSize(2);
    EXPECT_FLOAT_EQ(blur->getBlurSize()[0], 2.0f / 64);
    blur->setPosition(128, 128);
    scene->addChild(blur);
    frame();
    // The sprite starts at x 96, so these are texture columns 27 and 31. With taps at -4, -2, 0, 2
    // and 4, column 27 reads columns 23 to 31 and meets the band once, at 31. Column 31 meets it
    // at 31 and 33 but not at 27, 29 and 35, so it falls short of full white.
    const Color4B edge = pixel(128 + 30 - 32 - 3, 128), centre = pixel(128 + 31 - 32, 128);
    EXPECT_GT(edge.r, 20);  // 5 x 5 taps, 2 texels apart, reach 3 columns out
    EXPECT_LT(centre.r, 200);
    // Holding the old program keeps its memory in use. Were it freed, the new program could be
    // given the same address and the comparison of pointers would fail although the program had
    // been rebuilt.
    RefPtr<GLProgram> old(blur->getShaderProgram());
    NotificationCenter::instance().postNotification("event_come_to_foreground");
    EXPECT_NE(blur->getShaderProgram(), old.get());
    frame();
    EXPECT_TRUE(near(pixel(128 + 30 - 32 - 3, 128), edge, 1));
    EXPECT_TRUE(near(pixel(128 + 31 - 32, 128), centre, 1));
}

TEST_F(EffectsGL, MissingShaderFilesGiveNoSprite) {
    // Only the scratch folder remains, so the band image still loads and the missing shaders alone
    // account for the first three nulls. The last call has no image to load either. TearDown
    // restores the paths.
    FileUtils::instance().setSearchPaths({scratch.path()});
    EXPECT_EQ(varn::SpriteBlur::createWithTexture(bandTexture()), nullptr);
    EXPECT_EQ(varn::SpriteBlur2::createWithTexture(bandTexture(), Vec2(1, 0), 4, 1), nullptr);
    EXPECT_EQ(varn::TextureBlur::create(bandTexture(), 4), nullptr);
    EXPECT_EQ(varn::SpriteBlur::create("nothing.png"), nullptr);
}

TEST_F(EffectsGL, CombinedEffectShowsItsFramesInOrder) {
    writeColourEffect("fx");
    Node* parent = Node::create();
    scene->addChild(parent);
    an::CComEffNode* effect = an::CComEffNode::create();
    an::AniNodeData data;
    data.x = 100;
    data.y = 100;
    data.effectAnchorX = data.effectAnchorY = 0.5f;
    effect->InitWithPath(scratch.file("fx"), nullptr, parent, data);
    ASSERT_TRUE(effect->isInitialised());
    // The entry's fields are first frame, count, mode, delay and visibility. Starting at 2 in an
    // effect of 4 frames, a count of 3 runs past the last frame and goes on from frame 0.
    effect->play({an::tagEffInfo{2, 3, 0, 0, true}}, 1);  // frames 2, 3, then 0
    std::vector<int> shown;
    // At 10 fps a frame lasts 0.1 s, so ticks of 0.025 s see each one several times and only
    // changes are recorded. The tick that ends the list hides the node and still reads its pixel,
    // which gives the closing -1. Sixty ticks bound the loop should the effect never end.
    for (int i = 0; i < 60 && effect->isVisible(); ++i) {
        frame(0.025f);
        const int index = colourAt(100, 100);
        if (shown.empty() || shown.back() != index) shown.push_back(index);
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 0, -1}));
}

TEST_F(EffectsGL, CombinedEffectDrawsWhereItsNodeSaysAndWithItsOtherChildren) {
    writeColourEffect("fx");
    Node* parent = Node::create();
    parent->setPosition(20, 10);
    scene->addChild(parent);
    an::CComEffNode* effect = an::CComEffNode::create();
    an::AniNodeData data;
    data.x = 80;
    data.y = 90;
    data.effectX = 8;
    data.effectY = 8;
    effect->InitWithPath(scratch.file("fx"), nullptr, parent, data);
    ASSERT_TRUE(effect->isInitialised());
    effect->setScale(2);
    // The huge count keeps the list from ending during the test. The four draws in this test add
    // up to 0.08 s, less than the 0.1 s of one frame, so frame 1, green, is the one showing at
    // each check; further or longer ticks could move it on to frame 2.
    effect->play({an::tagEffInfo{1, 1 << 20, 0, 0, true}}, 1);
    frame(0.02f);
    frame(0.02f);
    // the sprite's 16 x 16 at (8, 8) in the node, twice the size, the node's
    // anchor (0, 0) at (80, 90) in a parent at (20, 10): 116 … 148, 116 … 148
    EXPECT_EQ(colourAt(118, 118), 1);
    EXPECT_EQ(colourAt(146, 146), 1);
    EXPECT_EQ(colourAt(112, 132), -1);
    EXPECT_EQ(colourAt(150, 132), -1);
    // hidden, it draws nothing
    effect->setVisible(false);
    frame(0.02f);
    EXPECT_EQ(colourAt(130, 130), -1);
    effect->setVisible(true);
    // a child of the effect node's own is drawn too, in its place
    Sprite* extra = Sprite::createWithSpriteFrame(SpriteFrameCache::instance().getSpriteFrameByName("f3.png"));
    ASSERT_NE(extra, nullptr);
    extra->setPosition(40, 0);
    effect->addChild(extra);
    frame(0.02f);
    // The child inherits the node's scale of 2: its x of 40 becomes 80 pixels to the right of the
    // node's origin at (100, 100).
    EXPECT_EQ(colourAt(100 + 80, 100), 3);
    EXPECT_EQ(colourAt(130, 130), 1);
}

TEST_F(EffectsGL, CombinedEffectTakesItsProgramAndBlendFromTheDescription) {
    writePNG("fx2/eff.png", 16, 16, std::vector<uint8_t>(16 * 16 * 4, 255));
    scratch.write("fx2/eff.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict><key>f0.png</key>"
                  "<dict><key>frame</key><string>{{0,0},{16,16}}</string><key>offset</key><string>{0,0}</string>"
                  "<key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict></dict>"
                  "<key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
                  "<string>eff.png</string></dict></dict></plist>");
    scratch.write("fx2/tint.vsh", kShaderPositionTextureColorVert);
    // This shader takes only the alpha from the texture and paints magenta. The image is plain
    // white, so a pixel without green shows that the described program was used and not the
    // sprite's own.
    scratch.write("fx2/tint.fsh",
                  "#version 100\nprecision mediump float;\nvarying vec2 v_texCoord;\nuniform sampler2D u_texture;\n"
                  "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0) * texture2D(u_texture, v_texCoord).a; }\n");
    scratch.write("fx2/eff.json", "{\"ani_s\": {\"imgs\": [\"f0.png\"], \"fr\": 1, \"vert_file\": \"" +
                                      scratch.file("fx2/tint.vsh") + "\", \"frag_file\": \"" +
                                      scratch.file("fx2/tint.fsh") + "\"}, \"fps\": 10, \"blend\": \"overlay\"}");
    Node* parent = Node::create();
    scene->addChild(parent);
    an::CComEffNode* effect = an::CComEffNode::create();
    an::AniNodeData data;
    data.x = data.y = 64;
    data.effectAnchorX = data.effectAnchorY = 0.5f;
    effect->InitWithPath(scratch.file("fx2"), nullptr, parent, data);
    ASSERT_TRUE(effect->isInitialised());
    ASSERT_NE(effect->getEffectSprite()->getShaderProgram(), nullptr);
    EXPECT_EQ(effect->getEffectSprite()->getBlendFunc(), (BlendFunc{0x0307, 1}));  // ONE_MINUS_DST_COLOR, ONE
    effect->play({an::tagEffInfo{0, 1, 0, 0, true}}, 1);
    frame(0.02f);
    frame(0.02f);
    // over black, (1 - dst) x src + dst: the program's magenta
    EXPECT_TRUE(near(pixel(64, 64), Color4B(255, 0, 255, 255), 3));

    // A vertex shader that is not a file on disk (here only a package
    // serves it) gives no program: the frame draws with the sprite's own.
    scratch.write("fx3/eff.plist", readFileBytes(scratch.file("fx2/eff.plist")));
    writePNG("fx3/eff.png", 16, 16, std::vector<uint8_t>(16 * 16 * 4, 255));
    scratch.write("fx3/eff.json", "{\"ani_s\": {\"imgs\": [\"f0.png\"], \"fr\": 1, \"vert_file\": \"pkg/tint.vsh\", "
                                  "\"frag_file\": \"" + scratch.file("fx2/tint.fsh") + "\"}, \"fps\": 10}");
    const std::string vertex = readFileBytes(scratch.file("fx2/tint.vsh"));
    int served = 0;
    FileUtils::instance().setFileReadHook([&](const std::string& name, const char*, size_t* size) -> unsigned char* {
        // The name may arrive with a folder in front, so only its last 12 characters are compared;
        // the length is tested first because the subtraction would wrap round on a shorter name.
        // Returning null declines every other file.
        if (name.size() < 12 || name.compare(name.size() - 12, 12, "pkg/tint.vsh") != 0) return nullptr;
        ++served;
        auto* bytes = new unsigned char[vertex.size() + 1];
        // Copies one byte more than the text, the terminating zero that data() guarantees, while
        // the reported size leaves it out.
        std::memcpy(bytes, vertex.data(), vertex.size() + 1);
        *size = vertex.size();
        return bytes;
    });
    an::CComEffNode* plain = an::CComEffNode::create();
    data.x = data.y = 192;
    plain->InitWithPath(scratch.file("fx3"), nullptr, parent, data);
    // The hook refers to local variables of this test, so it is removed before the ASSERT below,
    // which on failure returns at once and would leave it pointing at variables that are gone.
    FileUtils::instance().setFileReadHook(nullptr);
    ASSERT_TRUE(plain->isInitialised());
    EXPECT_EQ(served, 0) << "the shader files are not read";
    plain->play({an::tagEffInfo{0, 1, 0, 0, true}}, 1);
    frame(0.02f);
    frame(0.02f);
    // White is the image's own colour; had the fragment shader been applied, the pixel would be
    // magenta as in the first effect.
    EXPECT_TRUE(near(pixel(192, 192), kWhite, 3));
}

}  // namespace
}  // namespace render_test
