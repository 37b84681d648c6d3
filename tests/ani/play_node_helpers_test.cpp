// The node-tree helpers over small hand-built trees.
#include <gtest/gtest.h>

#include "shared/NodeHelpers.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Ref.h"
#include "engine/image/Image.h"
#include "engine/label/LabelBMFont.h"
#include "engine/label/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "support/TestSupport.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"
#include "engine/sprites/Sprite.h"

using engine::Node;
using engine::Sprite;

namespace {

// root (plain) → a (sprite) → b (sprite); root → c (plain) → d (sprite)
struct Tree {
    // All five nodes are autoreleased, so a Tree needs a live pool and its pointers are good only
    // until that pool is drained.
    Node* root = Node::create();
    Sprite* a = Sprite::create();
    Sprite* b = Sprite::create();
    Node* c = Node::create();
    Sprite* d = Sprite::create();
    Tree() {
        // The order of the children matters: a is added before c, and the test of the copied
        // actions relies on that for its b, a, d sequence.
        root->addChild(a);
        a->addChild(b);
        root->addChild(c);
        c->addChild(d);
    }
};

}  // namespace

class NodeHelpers : public ::testing::Test {
protected:
    // Holds the nodes each test creates and releases them when the fixture is destroyed, so the
    // tests need no clean-up of their own.
    engine::AutoreleasePool pool;
};

// The walk goes through the plain nodes root and c without changing them, and still reaches d
// below c.
TEST_F(NodeHelpers, OpacityReachesEverySpriteBelowButNotTheNode) {
    Tree t;
    auto* top = Sprite::create();
    top->addChild(t.root);
    // 128 + 256 is 384, or 0x180, whose low byte is 0x80 = 128.
    varn::SetNodeOpacity(top, 128 + 256);  // only the low byte counts
    EXPECT_EQ(top->getOpacity(), 255);
    for (Sprite* s : {t.a, t.b, t.d}) EXPECT_EQ(s->getOpacity(), 128);
    EXPECT_EQ(t.c->getOpacity(), 255);  // not a sprite
    // Passes if it simply returns: a null node is accepted.
    varn::SetNodeOpacity(nullptr, 1);
}

TEST_F(NodeHelpers, SetColorIncludesASpriteItselfButNotAPlainNode) {
    Tree t;
    const engine::Color3B red(255, 0, 0);
    varn::AllSpritesSetColor(t.a, red);
    EXPECT_EQ(t.a->getColor(), red);
    EXPECT_EQ(t.b->getColor(), red);
    // Must be checked before the second call, which colours d. The first call stays within the
    // subtree of a, and d is in the other branch.
    EXPECT_NE(t.d->getColor(), red);
    varn::AllSpritesSetColor(t.c, red);
    EXPECT_EQ(t.d->getColor(), red);
    EXPECT_NE(t.c->getColor(), red);
}

// The first colour is split, its alpha becoming the opacity. The offsets keep values such as -2
// and -4, so they are not clamped to the 0 to 1 range.
TEST_F(NodeHelpers, NodeColorSetsColourOpacityAndOffsetsBelow) {
    Tree t;
    varn::SetNodeColor(t.root, engine::Color4B(10, 20, 30, 40), engine::Color4F(1, -2, 3, -4));
    for (Sprite* s : {t.a, t.b, t.d}) {
        EXPECT_EQ(s->getColor(), engine::Color3B(10, 20, 30));
        EXPECT_EQ(s->getOpacity(), 40);
        EXPECT_FLOAT_EQ(s->getAdditiveColor().g, -2);
        EXPECT_FLOAT_EQ(s->getAdditiveColor().a, -4);
    }
    // The starting node gets no offset itself; only the sprites below it do.
    EXPECT_FLOAT_EQ(t.root->getAdditiveColor().r, 0);
}

// An action has one target at a time, so each sprite needs its own clone. The one passed in serves
// as the pattern and is never run, which is why it can be used again for the second call.
TEST_F(NodeHelpers, RunActionGivesEverySpriteBelowItsOwnCopy) {
    Tree t;
    engine::Array* copies = engine::Array::create();
    engine::MoveBy* move = engine::MoveBy::create(1, engine::Vec2(1, 1));
    varn::AllSpriteChildrenRunAction(copies, t.root, move);
    ASSERT_EQ(copies->count(), 3u);
    EXPECT_NE(copies->objectAtIndex(0), move);
    EXPECT_NE(copies->objectAtIndex(0), copies->objectAtIndex(1));
    // Depth first, children's subtrees before the child: b, a, d.
    EXPECT_EQ(static_cast<engine::Action*>(copies->objectAtIndex(0))->getOriginalTarget(), t.b);
    EXPECT_EQ(static_cast<engine::Action*>(copies->objectAtIndex(1))->getOriginalTarget(), t.a);
    EXPECT_EQ(static_cast<engine::Action*>(copies->objectAtIndex(2))->getOriginalTarget(), t.d);
    for (Sprite* s : {t.a, t.b, t.d}) EXPECT_EQ(s->numberOfRunningActions(), 1u);
    EXPECT_EQ(t.root->numberOfRunningActions(), 0u);
    varn::AllSpriteChildrenRunAction(nullptr, t.root, move);  // no list: still runs
    // One action from each of the two calls; the second adds to the first and does not replace it.
    EXPECT_EQ(t.a->numberOfRunningActions(), 2u);
    varn::AllSpriteChildrenStopAction(t.root);
    for (Sprite* s : {t.a, t.b, t.d}) EXPECT_EQ(s->numberOfRunningActions(), 0u);
    varn::AllSpriteChildrenRunAction(copies, t.root, nullptr);
    // Still the three copies of the first call: the call without a list had nowhere to add its
    // own, and a null action adds none.
    EXPECT_EQ(copies->count(), 3u);
}

// Callers that compare these strings must know which function they came from: an unknown or null
// object is "TypeError" from one and "TypeErrors" from the other.
TEST_F(NodeHelpers, TypeNamesDifferInTheirFallback) {
    Tree t;
    EXPECT_EQ(varn::CheckObjectType(t.a), "Sprite");
    EXPECT_EQ(varn::GetClassType(t.a), "Sprite");
    EXPECT_EQ(varn::CheckObjectType(t.root), "TypeError");
    EXPECT_EQ(varn::GetClassType(t.root), "TypeErrors");
    EXPECT_EQ(varn::CheckObjectType(nullptr), "TypeError");
    EXPECT_EQ(varn::GetClassType(nullptr), "TypeErrors");
}

TEST_F(NodeHelpers, TypeNamesKnowTheLabelsAndOnlyGetClassTypeTheButton) {
    varn_test::ScratchDir dir;
    // Only the first byte is 255 and the rest are zero. The pixels do not matter, as the test
    // looks only at type names.
    const uint8_t white[4 * 4 * 4] = {255};
    ASSERT_TRUE(engine::savePNG(dir.file("p.png"), white, 4, 4, 4, false));
    // The font file names p.png as its page, so the image is written first, into the same folder.
    // It defines no characters, yet the label must still be created.
    dir.write("f.fnt", "common lineHeight=4 base=4 scaleW=4 scaleH=4 pages=1\npage id=0 file=\"p.png\"\n");
    engine::LabelBMFont* bitmap = engine::LabelBMFont::create("x", dir.file("f.fnt"));
    engine::LabelTTF* ttf = engine::LabelTTF::create("x", "", 12);
    engine::ControlButton* button = engine::ControlButton::create("x", "", 12);
    ASSERT_TRUE(bitmap && ttf && button);
    struct Case { engine::Ref* object; const char* check; const char* classType; };
    const Case cases[] = {
        {bitmap, "LabelBMFont", "LabelBMFont"},
        {ttf, "LabelTTF", "LabelTTF"},
        {button, "TypeError", "ControlButton"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(varn::CheckObjectType(c.object), c.check);
        EXPECT_EQ(varn::GetClassType(c.object), c.classType);
    }
}

// Covers a list with no sprite in it, a null list, and files that do not exist. A failed load must
// leave the sprite with the null program it started with, not with a half-built one.
TEST_F(NodeHelpers, ShaderHelpersWithoutFilesOrSpritesChangeNothing) {
    Tree t;
    engine::Array* none = engine::Array::create();
    none->addObject(t.root);
    varn::SetShaderToSpriteArray(none, "missing.vsh", "missing.fsh");
    varn::SetShaderToSpriteArray(nullptr, "a", "b");
    varn::SetShaderProgramByVertFragFile(t.a, "missing.vsh", "missing.fsh");
    EXPECT_EQ(t.a->getShaderProgram(), nullptr);
}
