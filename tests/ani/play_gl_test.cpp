// Real GL, read back as pixels: a part's colour multiplier and additive
// colour as drawn by the sprite batch, visibility switches, and the shader
// helpers.
#include <gtest/gtest.h>

#include "ani/CCAniNode.h"
#include "ani/xaniManager.h"
#include "shared/NodeHelpers.h"
#include "engine/base/Values.h"
#include "engine/renderer/gl/GLProgram.h"
#include "engine/script/LuaEngine.h"
#include "engine/base/ScriptEngine.h"
#include "engine/sprites/Sprite.h"
#include "shared/Singleton.h"
#include "play_Fixture.h"
#include "support/GLTestSupport.h"

namespace {

// A container "box" holding one white 4 x 4 sprite scaled to 32 x 32. Frame 0
// tints it: red, green and blue multipliers 0, 0, 100 % and a red offset of
// 255 (magenta); frame 10 hides it.
const char* kActor = R"({"ver": "1.0", "fps": 10, "type": "ani",
  "arm": {"name": "tint", "nodes": [
    {"name": "box", "img": "", "v": 1, "type": 1, "cX": 1, "cY": 1,
     "chilren": [{"name": "inner", "img": "white.png", "v": 1, "type": 1, "pX": 0.5, "pY": 0.5, "cX": 8, "cY": 8}]}]},
  "ani": {"actions": {"show": {"name": "show", "fr": 11, "data": {
    "box": [{"fi": 0, "v": 1, "x": 0, "y": 0, "cX": 1, "cY": 1, "a": 100, "cm": 1,
             "rd": 0, "g": 0, "b": 100, "ra": 255, "ga": 0, "ba": 0, "aa": 0},
            {"fi": 10, "v": 0, "x": 1, "y": 0}]}}}},
  "ani_sub": {}})";

}  // namespace

// Adds the animation manager to the GL session, since nodes made here load their actor through it.
// The JSON parser is chosen because the test writes its actor as JSON.
class PlayGL : public render_test::GLSession {
protected:
    void SetUp() override {
        GLSession::SetUp();
        varn::Singleton<an::xaniStrs>::Instance();
        ASSERT_TRUE(varn::Singleton<an::xaniManager>::Instance()->Init(an::PARSER_JSON));
    }
    void TearDown() override {
        // The order matters: the session ends first, then the pool lets go of its remaining
        // objects, and only then is the manager destroyed, so that no node outlives the manager it
        // was loaded through.
        GLSession::TearDown();
        pool.drain();
        varn::Singleton<an::xaniManager>::Destroy();
    }
    engine::AutoreleasePool pool;
};

// White times the multipliers 0, 0 and 1 is blue, and the red offset of 255 makes it magenta. The
// colour is set on the container but read from the sprite inside it, so this also shows that it is
// passed down.
TEST_F(PlayGL, TintAndAdditiveColourReachThePixelsThenTheHide) {
    // The data, the atlas list and its image must all be in the folder before create, which loads
    // the actor from there.
    scratch.write("tint/actor.json", kActor);
    scratch.write("tint/actor.plist", play_test::atlasPlist({"white.png"}, "actor.png"));
    solidPNG("tint/actor.png", 4, 4, engine::Color4B(255, 255, 255, 255));
    an::CCAniNode* node = an::CCAniNode::create(scratch.file("tint"), "", 0, true, false, -1, -1);
    ASSERT_NE(node, nullptr);
    node->setPosition(128, 128);
    scene->addChild(node);
    ASSERT_TRUE(node->play("show", 0, 0));
    frame(0.05f);
    EXPECT_TRUE(render_test::near(pixel(128, 128), engine::Color4B(255, 0, 255, 255)));
    // The sprite is 32 pixels wide around 128, so it covers about 112 to 144, and x = 100 shows
    // the background.
    EXPECT_TRUE(render_test::near(pixel(100, 128), engine::Color4B(0, 0, 0, 255)));
    EXPECT_EQ(drawCalls(), 1u);  // the whole actor in one batch
    // With the frame above this makes 22 steps of 0.05 s, or 1.1 s. At 10 fps that is 11 frames,
    // safely past the key at frame 10 that hides the box.
    for (int i = 0; i < 21; ++i) frame(0.05f);
    EXPECT_TRUE(render_test::near(pixel(128, 128), engine::Color4B(0, 0, 0, 255)));
}

// Checks the programs themselves; nothing is drawn here. The plain node comes first in the list to
// show that an object that is not a sprite is passed over and does not end the loop.
TEST_F(PlayGL, ShaderHelpersLinkTheProgramForEachSprite) {
    const char* vert = "#version 100\nattribute vec4 a_position; attribute vec2 a_texCoord; attribute vec4 a_color;\n"
                       "uniform mat4 u_MVPMatrix; varying vec2 v_t;\n"
                       "void main() { gl_Position = u_MVPMatrix * a_position; v_t = a_texCoord; }\n";
    const char* frag = "#version 100\nprecision mediump float; varying vec2 v_t; uniform sampler2D u_texture;\n"
                       "void main() { gl_FragColor = texture2D(u_texture, v_t); }\n";
    scratch.write("s.vsh", vert);
    scratch.write("s.fsh", frag);
    engine::Sprite* sprite = engine::Sprite::create();
    engine::Node* plain = engine::Node::create();
    engine::Array* list = engine::Array::create();
    list->addObject(plain);
    list->addObject(sprite);
    varn::SetShaderToSpriteArray(list, scratch.file("s.vsh"), scratch.file("s.fsh"));
    ASSERT_NE(sprite->getShaderProgram(), nullptr);
    EXPECT_TRUE(sprite->getShaderProgram()->isLinked());

    engine::Sprite* other = engine::Sprite::create();
    varn::SetShaderProgramByVertFragFile(other, scratch.file("s.vsh"), scratch.file("s.fsh"));
    ASSERT_NE(other->getShaderProgram(), nullptr);
    // The same two files give each call its own program, so a uniform set for one sprite does not
    // reach the other.
    EXPECT_NE(other->getShaderProgram(), sprite->getShaderProgram());
    EXPECT_TRUE(other->getShaderProgram()->isLinked());
    // The sprite has no parent, so the drain would destroy it without this reference. The
    // autorelease below gives it back. The list, the plain node and the first sprite are not kept
    // and must not be used after the drain.
    other->retain();
    engine::AutoreleasePool::current().drain();
    EXPECT_EQ(other->getShaderProgram()->referenceCount(), 1u);  // the sprite holds the only reference
    other->autorelease();

    engine::GLProgram* before = other->getShaderProgram();
    varn::SetShaderProgramByVertFragFile(other, scratch.file("missing.vsh"), scratch.file("s.fsh"));
    EXPECT_EQ(other->getShaderProgram(), before);  // a missing file changes nothing
}
