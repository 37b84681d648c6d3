// The GL renderer's batching and culling, read back as pixels: a batched
// frame is the unbatched frame, drawn in fewer calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GLTestSupport.h"
#include "engine/actions/IntervalActions.h"
#include "engine/draw/DrawNode.h"
#include "engine/renderer/gl/DrawPrimitives.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/renderer/gl/GLRenderer.h"
#include "engine/renderer/gl/GLState.h"
#include "engine/scene/Layer.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/RenderTexture.h"
#include "engine/textures/TextureCache.h"

namespace render_test {
namespace {

using namespace engine;

class AutoBatching : public GLSession {
protected:
    std::vector<uint8_t> framePixelsNow() {
        std::vector<uint8_t> pixels;
        EXPECT_TRUE(view->readFramePixels(&pixels));
        return pixels;
    }

    // Draws a frame batched and a frame unbatched: the pixels must agree
    // exactly. Returns the draw calls of both.
    std::pair<unsigned, unsigned> compareWithUnbatched() {
        Director* director = Director::getInstance();
        director->setBatchingEnabled(true);
        frame(0);
        unsigned batched = drawCalls();
        std::vector<uint8_t> a = framePixelsNow();
        director->setBatchingEnabled(false);
        frame(0);
        unsigned unbatched = drawCalls();
        std::vector<uint8_t> b = framePixelsNow();
        director->setBatchingEnabled(true);
        EXPECT_EQ(a.size(), b.size());
        size_t differing = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0u) << "bytes differing between the batched and the unbatched frame";
        return {batched, unbatched};
    }

    // A 16 x 16 atlas of four 8 x 8 colours: red, green (top), blue, white (bottom).
    Texture2D* atlas() {
        std::vector<uint8_t> rgba(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint8_t* p = &rgba[size_t(y * 16 + x) * 4];
                int cell = (y / 8) * 2 + x / 8;
                const uint8_t colors[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
                p[0] = colors[cell][0];
                p[1] = colors[cell][1];
                p[2] = colors[cell][2];
                p[3] = 255;
            }
        return TextureCache::instance().addImage(writePNG("atlas.png", 16, 16, rgba));
    }
    Sprite* cell(Texture2D* texture, int index, float x, float y) {
        Sprite* s = Sprite::createWithTexture(texture, Rect(float(index % 2) * 8, float(index / 2) * 8, 8, 8));
        s->setPosition(x, y);
        return s;
    }
};

TEST_F(AutoBatching, SpritesOfOneAtlasMergeWhateverTheirParentAndLookTheSame) {
    Texture2D* sheet = atlas();
    Texture2D* other = Sprite::create(solidPNG("other.png", 8, 8, Color4B(255, 200, 0, 255)))->getTexture();
    ASSERT_TRUE(sheet && other);
    // In drawing order: ten atlas sprites under a layer (mixed z, tints,
    // opacity, additive colour, flips, turns), one of another texture lying
    // over them, ten more under a second layer lying over that one, two
    // with additive blending, five more.
    Layer* first = Layer::create();
    Layer* second = Layer::create();
    scene->addChild(first);
    scene->addChild(second);
    for (int i = 0; i < 10; ++i) {
        Sprite* s = cell(sheet, i % 4, 20.f + i * 9, 40.f + (i % 3) * 5);
        s->setRotation(float(i * 17));
        s->setScale(1.5f);
        s->setColor(Color3B(255, uint8_t(255 - i * 20), uint8_t(i * 25)));
        s->setOpacity(uint8_t(120 + i * 13));
        s->setAdditiveColor(Color4F(float(i * 10), 0, float(-i * 8), 0));
        s->setFlippedX(i % 2 == 0);
        s->setFlippedY(i % 3 == 0);
        first->addChild(s, i % 3 - 1);
    }
    Sprite* cover = Sprite::createWithTexture(other);
    cover->setPosition(60, 45);
    cover->setScale(6);
    first->addChild(cover, 5);
    Node* nested = Node::create();
    nested->setPosition(10, 0);
    second->addChild(nested);
    for (int i = 0; i < 10; ++i) nested->addChild(cell(sheet, 3 - i % 4, 30.f + i * 7, 50.f + (i % 2) * 9));
    for (int i = 0; i < 2; ++i) {
        Sprite* glow = cell(sheet, 0, 55.f + i * 6, 45);
        glow->setBlendFunc(BlendFunc::additive());
        second->addChild(glow);
    }
    for (int i = 0; i < 5; ++i) second->addChild(cell(sheet, 1, 120.f + i * 10, 120));

    auto [batched, unbatched] = compareWithUnbatched();
    EXPECT_EQ(batched, 5u);  // atlas | other | atlas | atlas added | atlas
    EXPECT_EQ(unbatched, 28u);
    // Not an empty frame: the later atlas sprites lie over the cover.
    frame(0);
    EXPECT_TRUE(near(pixel(120, 120), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(near(pixel(40, 25), Color4B(255, 200, 0, 255)));
    const RenderStats& stats = Director::getInstance()->getRenderStats();
    EXPECT_EQ(stats.commands, 28u);
    EXPECT_EQ(stats.batches, 5u);
    EXPECT_EQ(stats.culled, 0u);
}

// A quad drawn by a program with a uniform of its own, set right before the
// quad is submitted (the way a node with its own shader draws).
struct TintedQuad : Sprite {
    GLProgram* program = nullptr;
    Color4F tint;
    bool rawGL = false;  // sets the uniform with GL itself, not through the program
    static TintedQuad* make(Texture2D* texture, GLProgram* program, Color4F tint, bool rawGL) {
        auto* q = new TintedQuad();
        q->initWithTexture(texture);
        q->program = program;
        q->tint = tint;
        q->rawGL = rawGL;
        q->setShaderProgram(program);
        q->autorelease();
        return q;
    }
    void draw(Renderer& renderer, const AffineTransform& world) override {
        GLint location = program->uniformLocation("u_tint");
        if (rawGL) {
            glstate::useProgram(program->programId());
            glUniform4f(location, tint.r, tint.g, tint.b, tint.a);
        } else {
            program->setUniform4f(location, tint.r, tint.g, tint.b, tint.a);
        }
        Sprite::draw(renderer, world);
    }
};

GLProgram* linkedProgram(const char* fragment) {
    const char* vertex = "#version 100\nattribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color;\n"
                         "uniform mat4 u_MVPMatrix; varying vec2 v_t; varying vec4 v_c;\n"
                         "void main() { gl_Position = u_MVPMatrix * a_position; v_t = a_texCoord; v_c = a_color; }\n";
    GLProgram* program = GLProgram::createWithSources(vertex, fragment);
    if (!program) return nullptr;
    program->bindStandardAttributes();
    if (!program->link()) return nullptr;
    program->updateUniforms();
    return program;
}

TEST_F(AutoBatching, ProgramsWithUniformsOfTheirOwnDrawEachCommandAlone) {
    GLProgram* tinted = linkedProgram(
        "#version 100\nprecision mediump float; varying vec2 v_t; varying vec4 v_c; uniform sampler2D u_texture;\n"
        "uniform vec4 u_tint; void main() { gl_FragColor = u_tint * texture2D(u_texture, v_t); }\n");
    GLProgram* plain = linkedProgram(
        "#version 100\nprecision mediump float; varying vec2 v_t; varying vec4 v_c; uniform sampler2D u_texture;\n"
        "void main() { gl_FragColor = v_c * texture2D(u_texture, v_t); }\n");
    ASSERT_TRUE(tinted && plain);
    RefPtr<GLProgram> keepTinted(tinted), keepPlain(plain);
    EXPECT_TRUE(tinted->hasOwnUniforms());
    EXPECT_FALSE(plain->hasOwnUniforms());
    Texture2D* white = TextureCache::instance().addImage(solidPNG("white.png", 8, 8, Color4B(255, 255, 255, 255)));
    struct Case {
        bool rawGL;
    };
    for (const Case& c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.rawGL ? "set through GL" : "set through the program");
        scene->removeAllChildren();
        TintedQuad* red = TintedQuad::make(white, tinted, Color4F(1, 0, 0, 1), c.rawGL);
        TintedQuad* green = TintedQuad::make(white, tinted, Color4F(0, 1, 0, 1), c.rawGL);
        red->setPosition(20, 20);
        green->setPosition(40, 20);
        scene->addChild(red);
        scene->addChild(green);
        frame();
        EXPECT_TRUE(near(pixel(20, 20), Color4B(255, 0, 0, 255)));
        EXPECT_TRUE(near(pixel(40, 20), Color4B(0, 255, 0, 255)));
        EXPECT_EQ(drawCalls(), 2u);
    }
    // A program of the built-in uniforms alone batches like the sprite program.
    scene->removeAllChildren();
    for (int i = 0; i < 3; ++i) {
        Sprite* s = Sprite::createWithTexture(white);
        s->setShaderProgram(plain);
        s->setPosition(20.f + i * 20, 60);
        scene->addChild(s);
    }
    frame();
    EXPECT_EQ(drawCalls(), 1u);
    EXPECT_TRUE(near(pixel(60, 60), Color4B(255, 255, 255, 255)));
}

// Emits its own commands: custom steps and triangles.
struct Emitter : Node {
    std::function<void(Renderer&, const AffineTransform&)> body;
    static Emitter* make(std::function<void(Renderer&, const AffineTransform&)> body) {
        auto* e = new Emitter();
        e->body = std::move(body);
        e->autorelease();
        return e;
    }
    void draw(Renderer& renderer, const AffineTransform& world) override { body(renderer, world); }
};

TEST_F(AutoBatching, CustomCommandsEndTheBatchAndDrawWhatTheySubmitAtOnce) {
    Texture2D* sheet = atlas();
    // White atlas sprite, a blue box over it, a white sprite over the box.
    scene->addChild(cell(sheet, 3, 30, 30));
    scene->addChild(Emitter::make([](Renderer& renderer, const AffineTransform&) {
        CustomCommand command;
        command.draw = [](const AffineTransform&) {
            primitives::drawSolidRect(Vec2(28, 20), Vec2(60, 40), Color4F(0, 0, 1, 1));
        };
        renderer.submitCustom(command);
    }));
    scene->addChild(cell(sheet, 3, 56, 30));
    // A custom step that clips what it submits itself to a scissor box.
    Sprite* clipped = cell(sheet, 0, 100, 100);
    clipped->setScale(4);  // 84..116
    clipped->retain();
    scene->addChild(Emitter::make([clipped](Renderer& renderer, const AffineTransform&) {
        CustomCommand command;
        command.draw = [clipped, &renderer](const AffineTransform&) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(84, 84, 16, 32);  // the left half
            clipped->visit(renderer, AffineTransform::identity());
            glDisable(GL_SCISSOR_TEST);
        };
        renderer.submitCustom(command);
    }));
    frame();
    EXPECT_TRUE(near(pixel(26, 30), Color4B(255, 255, 255, 255)));  // first sprite, beside the box
    EXPECT_TRUE(near(pixel(31, 30), Color4B(0, 0, 255, 255)));      // box over the first sprite
    EXPECT_TRUE(near(pixel(57, 30), Color4B(255, 255, 255, 255)));  // last sprite over the box
    EXPECT_TRUE(near(pixel(90, 100), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(pixel(110, 100), Color4B(0, 0, 0, 255)));
    EXPECT_EQ(drawCalls(), 4u);
    clipped->release();
}

TEST_F(AutoBatching, TrianglesMergeWithQuadsOfTheSameStateAndBadOnesAreRefused) {
    Texture2D* sheet = atlas();
    const float u = 8.5f / 16, v = 12.f / 16;  // inside the white cell
    std::vector<RenderVertex> fan = {
        {Vec2(60, 60), Vec2(u, v), Color4B(255, 255, 255, 255)},
        {Vec2(100, 60), Vec2(u, v), Color4B(255, 255, 255, 255)},
        {Vec2(100, 100), Vec2(u, v), Color4B(255, 255, 255, 255)},
        {Vec2(60, 100), Vec2(u, v), Color4B(255, 255, 255, 255)},
    };
    std::vector<uint16_t> indices = {0, 1, 2, 0, 2, 3};
    std::vector<uint16_t> badIndices = {0, 1, 4};
    scene->addChild(cell(sheet, 0, 20, 20));
    scene->addChild(Emitter::make([&](Renderer& renderer, const AffineTransform&) {
        TriangleCommand command;
        command.texture = GLRenderer::handleOf(sheet);
        command.vertices = fan.data();
        command.vertexCount = fan.size();
        command.indices = indices.data();
        command.triangleCount = 2;
        renderer.submitTriangles(command);
        // An index past the vertices given: refused, nothing read beyond them.
        command.indices = badIndices.data();
        command.triangleCount = 1;
        renderer.submitTriangles(command);
    }));
    scene->addChild(cell(sheet, 1, 80, 80));
    varn_test::LogCapture log;
    auto [batched, unbatched] = compareWithUnbatched();
    EXPECT_EQ(batched, 1u);
    EXPECT_EQ(unbatched, 3u);
    EXPECT_TRUE(log.contains("index 4 is beyond the 4 vertices"));
    frame();
    EXPECT_TRUE(near(pixel(20, 20), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(pixel(65, 95), Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(near(pixel(80, 80), Color4B(0, 255, 0, 255)));
}

TEST_F(AutoBatching, ABatchEndsAtTheLimitOfSixteenBitIndices) {
    // 20,000 one-pixel sprites: 80,000 vertices, two draws.
    Texture2D* white = TextureCache::instance().addImage(solidPNG("white.png", 1, 1, Color4B(255, 255, 255, 255)));
    Node* all = Node::create();
    scene->addChild(all);
    for (int i = 0; i < 20000; ++i) {
        Sprite* s = Sprite::createWithTexture(white);
        s->setPosition(float(i % 200) + 0.5f, float(i / 200) + 0.5f);
        all->addChild(s);
    }
    frame();
    EXPECT_EQ(drawCalls(), 2u);
    EXPECT_TRUE(near(pixel(0, 0), Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(near(pixel(199, 99), Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(near(pixel(100, 60), Color4B(255, 255, 255, 255)));
    EXPECT_TRUE(near(pixel(201, 50), Color4B(0, 0, 0, 255)));
}

class Culling : public AutoBatching {};

TEST_F(Culling, WhatLiesOutsideIsLeftOutWhileItsActionsGoOn) {
    Texture2D* sheet = atlas();
    Sprite* inside = cell(sheet, 3, 128, 128);
    Sprite* outside = cell(sheet, 1, 300, 128);
    Sprite* below = cell(sheet, 1, 128, -20);
    // Centre outside, a turned corner inside: drawn.
    Sprite* corner = cell(sheet, 0, 262, 40);
    corner->setScale(2);
    corner->setRotation(45);  // reaches x 262 - 11.3 = 250.7
    Sprite* edge = cell(sheet, 3, 2, 200);  // x -2 .. 6
    for (Sprite* s : {inside, outside, below, corner, edge}) scene->addChild(s);
    // Coming back into view through an action.
    outside->runAction(MoveTo::create(1, Vec2(200, 128)));
    frame(0);
    const RenderStats* stats = &Director::getInstance()->getRenderStats();
    EXPECT_EQ(stats->commands, 5u);
    EXPECT_EQ(stats->culled, 2u);
    EXPECT_TRUE(near(pixel(252, 40), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(near(pixel(0, 200), Color4B(255, 255, 255, 255)));
    frame(0.5f);
    frame(0.6f);
    EXPECT_TRUE(outside->getPosition().fuzzyEquals(Vec2(200, 128), 1e-3f));
    EXPECT_EQ(stats->culled, 1u);
    EXPECT_TRUE(near(pixel(200, 128), Color4B(0, 255, 0, 255)));

    // Off: nothing is culled, the picture is the same.
    std::vector<uint8_t> culled = framePixelsNow();
    Director::getInstance()->setCullingEnabled(false);
    frame(0);
    EXPECT_EQ(stats->culled, 0u);
    EXPECT_EQ(framePixelsNow(), culled);
}

TEST_F(Culling, DrawNodesAreTestedByTheBoxOfTheirShapesInTheWorld) {
    auto add = [&](DrawNode* n) {
        scene->addChild(n);
        return n;
    };
    // A disc wholly off the screen: culled.
    add(DrawNode::create())->drawSolidCircle(Vec2(-40, 128), 20, 0, 16, 1, 1, Color4F(1, 0, 0, 1));
    // An ellipse whose centre is off the screen, its stretched side in it (x up to 20): drawn.
    add(DrawNode::create())->drawSolidCircle(Vec2(-20, 60), 10, 0, 32, 4, 1, Color4F(0, 1, 0, 1));
    // A rectangle off the screen in its node, turned into it by the node (x 148 .. 188, y 190 .. 210).
    DrawNode* turned = add(DrawNode::create());
    turned->drawSolidRect(Vec2(-60, -10), Vec2(-20, 10), Color4F(0, 0, 1, 1));
    turned->setPosition(128, 200);
    turned->setRotation(180);
    frame(0);
    const RenderStats* stats = &Director::getInstance()->getRenderStats();
    EXPECT_EQ(stats->commands, 3u);
    EXPECT_EQ(stats->culled, 1u);
    EXPECT_TRUE(near(pixel(10, 60), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(near(pixel(168, 200), Color4B(0, 0, 255, 255)));
}

TEST_F(Culling, FollowsTheProjectionOfARenderTarget) {
    // The frame shows 0..256; a 512-pixel target shows 0..512.
    Texture2D* sheet = atlas();
    Sprite* far = cell(sheet, 1, 400, 400);
    far->retain();
    RenderTexture* rt = RenderTexture::create(512, 512);
    ASSERT_NE(rt, nullptr);
    rt->drawNode(far);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(rt->readPixels(&pixels));
    EXPECT_EQ(pixels[size_t(400 * 512 + 400) * 4 + 1], 255);
    // And in the frame the same sprite is outside.
    scene->addChild(far);
    frame();
    EXPECT_EQ(Director::getInstance()->getRenderStats().culled, 1u);
    far->release();
}

}  // namespace
}  // namespace render_test
