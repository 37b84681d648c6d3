// The sprite program is chosen per batch: texture × colour unless a quad of
// the batch has an additive colour. Every sprite used to draw with the
// additive program; these tests draw the same sprites with that program set
// on them and with the default, read both frames back and compare them byte
// for byte, over every blend function, colour, opacity, additive colour and
// kind of texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GLTestSupport.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/textures/TextureCache.h"

namespace render_test {
namespace {

using namespace engine;

struct Look {
    Color3B color;
    uint8_t opacity;
    Color4F additive;  // offsets, 0 … 255 of full scale
};

// Plain looks first, then looks with additive colours (positive, negative,
// alpha alone), so a batch of one blend and texture mixes both kinds.
const Look kLooks[] = {
    {{255, 255, 255}, 255, {0, 0, 0, 0}},
    {{200, 100, 50}, 255, {0, 0, 0, 0}},
    {{255, 255, 255}, 128, {0, 0, 0, 0}},
    {{60, 180, 255}, 90, {0, 0, 0, 0}},
    {{255, 255, 255}, 255, {100, -50, 30, 0}},
    {{128, 128, 128}, 200, {-64, 0, 64, 40}},
    {{255, 255, 255}, 255, {0, 0, 0, -80}},
};

const BlendFunc kBlends[] = {
    BlendFunc::alphaPremultiplied(), BlendFunc::alphaNonPremultiplied(), BlendFunc::additive(),
    BlendFunc{1, 0},           // blending off
    BlendFunc{0x0306, 0x0303},  // GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA
};

class SpritePrograms : public GLSession {
protected:
    void SetUp() override { openView(512, 512, 512, 512); }

    // 8 x 8 texels of every kind: opaque, half covered, transparent.
    static std::vector<uint8_t> texels() {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
                p[0] = uint8_t(x * 36);
                p[1] = uint8_t(y * 36);
                p[2] = uint8_t(255 - x * 20);
                p[3] = uint8_t(x < 2 ? 255 : x < 6 ? 40 + y * 25 : (y & 1) * 255);
            }
        return rgba;
    }

    // The textures: a premultiplied PNG, the same pixels straight (not
    // premultiplied), and an opaque RGB texture.
    std::vector<Texture2D*> textures() {
        std::vector<uint8_t> rgba = texels();
        Texture2D* png = TextureCache::instance().addImage(writePNG("texels.png", 8, 8, rgba));
        Texture2D* straight = Texture2D::create();
        EXPECT_TRUE(straight->initWithData(rgba.data(), rgba.size(), PixelFormat::RGBA8888, 8, 8, Size(8, 8), false));
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        Texture2D* opaque = Texture2D::create();
        EXPECT_TRUE(opaque->initWithData(rgb.data(), rgb.size(), PixelFormat::RGB888, 8, 8, Size(8, 8)));
        return {png, straight, opaque};
    }

    // Something to blend over: a gradient under the whole frame.
    void addBackground() {
        std::vector<uint8_t> rgba(16 * 16 * 4);
        for (int i = 0; i < 16 * 16; ++i) {
            rgba[size_t(i) * 4 + 0] = uint8_t((i % 16) * 16);
            rgba[size_t(i) * 4 + 1] = uint8_t((i / 16) * 16);
            rgba[size_t(i) * 4 + 2] = 90;
            rgba[size_t(i) * 4 + 3] = 255;
        }
        Sprite* background = Sprite::create(writePNG("background.png", 16, 16, rgba));
        ASSERT_NE(background, nullptr);
        background->setScale(32);
        background->setPosition(256, 256);
        scene->addChild(background);
    }

    static void applyLook(Sprite* sprite, const Look& look, BlendFunc blend) {
        sprite->setColor(look.color);
        sprite->setOpacity(look.opacity);
        sprite->setAdditiveColor(look.additive);
        sprite->setBlendFunc(blend);
    }

    std::vector<uint8_t> framePixelsNow(unsigned* draws) {
        frame(0);
        if (draws) *draws = drawCalls();
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(view->readFramePixels(&pixels));
        return pixels;
    }

    static size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        EXPECT_EQ(a.size(), b.size());
        size_t n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n;
    }

    static GLProgram* additiveProgram() {
        return GLProgramCache::instance().programForKey(kProgramPositionTextureColorAdditive);
    }
};

TEST_F(SpritePrograms, EveryBlendColourAndTextureLooksAsWithTheAdditiveProgram) {
    addBackground();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Sprite*> sprites;
    int n = 0;
    for (BlendFunc blend : kBlends)
        for (Texture2D* texture : textures())
            for (const Look& look : kLooks) {
                Sprite* s = Sprite::createWithTexture(texture);
                ASSERT_NE(s, nullptr);
                applyLook(s, look, blend);
                s->setScale(3);  // filtered: every texel value in between appears
                s->setPosition(float(14 + (n % 21) * 24), float(14 + (n / 21) * 24));
                scene->addChild(s);
                sprites.push_back(s);
                ++n;
            }
    ASSERT_EQ(sprites.size(), 5u * 3u * 7u);

    // Batched: one draw per blend and texture, plain and additive sprites together.
    unsigned batchedDraws = 0, unbatchedDraws = 0, referenceDraws = 0;
    std::vector<uint8_t> batched = framePixelsNow(&batchedDraws);
    // Unbatched: each plain sprite with the plain program.
    Director::getInstance()->setBatchingEnabled(false);
    std::vector<uint8_t> unbatched = framePixelsNow(&unbatchedDraws);
    Director::getInstance()->setBatchingEnabled(true);
    for (Sprite* s : sprites) s->setShaderProgram(additiveProgram());
    std::vector<uint8_t> reference = framePixelsNow(&referenceDraws);
    // The additive program drawing each sprite alone, most with no additive colour.
    Director::getInstance()->setBatchingEnabled(false);
    std::vector<uint8_t> referenceUnbatched = framePixelsNow(nullptr);
    Director::getInstance()->setBatchingEnabled(true);

    EXPECT_EQ(batchedDraws, 1u + 5u * 3u);
    EXPECT_EQ(referenceDraws, batchedDraws);
    EXPECT_EQ(unbatchedDraws, 1u + sprites.size());
    EXPECT_EQ(differing(batched, reference), 0u) << "bytes differing, batched";
    EXPECT_EQ(differing(unbatched, reference), 0u) << "bytes differing, unbatched";
    EXPECT_EQ(differing(referenceUnbatched, reference), 0u) << "bytes differing, the additive program unbatched";
}

TEST_F(SpritePrograms, ABatchNodeMixingPlainAndAdditiveSpritesLooksAsFreeSpritesWithTheAdditiveProgram) {
    addBackground();
    ASSERT_FALSE(HasFatalFailure());
    Texture2D* texture = textures()[0];
    // The first sprite with an additive colour comes after plain ones, the
    // last ones are plain again.
    const int order[] = {0, 1, 4, 2, 5, 3, 6, 0, 1};
    auto place = [&](Node* parent, GLProgram* program) {
        for (int i = 0; i < int(sizeof order / sizeof order[0]); ++i) {
            Sprite* s = Sprite::createWithTexture(texture);
            applyLook(s, kLooks[order[i]], BlendFunc::alphaPremultiplied());
            if (program) s->setShaderProgram(program);
            s->setScale(3);
            s->setPosition(float(20 + i * 26), 100);
            parent->addChild(s);
        }
    };
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 16);
    batch->setBlendFunc(BlendFunc::alphaPremultiplied());
    place(batch, nullptr);
    scene->addChild(batch);
    unsigned draws = 0;
    std::vector<uint8_t> mixed = framePixelsNow(&draws);
    EXPECT_EQ(draws, 2u);  // the background, the batch node
    batch->removeFromParent();
    place(scene, additiveProgram());
    std::vector<uint8_t> reference = framePixelsNow(nullptr);
    EXPECT_EQ(differing(mixed, reference), 0u);
}

}  // namespace
}  // namespace render_test
