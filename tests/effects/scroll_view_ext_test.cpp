// CCScrollViewExt (the touch rectangle, slop, damping), its loader and the
// proxy that installs it, and isScrollViewNodeVisible.
#include <gtest/gtest.h>

#include "effects/CCScrollViewExt.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/layout/LayoutReader.h"
#include "engine/platform/Device.h"
#include "engine/scene/Scene.h"
#include "support/TestSupport.h"

using namespace engine;
using varn::CCScrollViewExt;

namespace {

// Drives a scroll view with a touch rectangle, drag slop and bounce damping by sending synthetic
// touches through the director's dispatcher and reading back the content offset. The fixture puts
// a 200 by 100 view at (100, 100) over content 1000 high, so its own rectangle covers screen y 100
// to 200. Later tests parse small layout texts from a scratch directory to see which scroll view
// class the shared loader library builds. The last checks visibility of a node inside the
// container against offset and zoom.
class ScrollViewExt : public ::testing::Test {
protected:
    void SetUp() override {
        Director::destroyInstance();
        director = Director::getInstance();
        director->getView()->setFrameSize(1136, 640);
        scene = Scene::create();
        director->runWithScene(scene);
        Device::setDPI(160);  // slop 7 units
        view = CCScrollViewExt::create(Size(200, 100), nullptr);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the view
        // without checking it.
        ASSERT_NE(view, nullptr);
        view->setPosition(100, 100);
        view->setDirection(ScrollViewDirection::Vertical);
        view->setContentSize(Size(200, 1000));
        // With 900 units of vertical travel, -500 lies well inside the range from -900 to 0,
        // leaving room to drag both ways.
        view->setContentOffset(Vec2(0, -500));
        scene->addChild(view);
    }
    // The loader library is shared by the whole process, so a loader installed by one test would
    // otherwise change what the next one reads.
    void TearDown() override {
        NodeLoaderLibrary::purgeSharedNodeLoaderLibrary();
        Director::destroyInstance();
    }
    TouchDispatcher& touches() { return director->getTouchDispatcher(); }
    float offsetY() const { return view->getContentOffset().y; }
    // The move of 10 only gets the drag accepted. The offset stays at -500, and later moves count
    // from y 160.
    void startDrag() {
        touches().touchBegan(scene, 1, Vec2(200, 150));
        touches().touchMoved(1, Vec2(200, 160));  // past the slop: starts the drag
    }

    // Borrowed pointers: the fixture retains none of them, and they must not be used after
    // TearDown.
    Director* director = nullptr;
    Scene* scene = nullptr;
    CCScrollViewExt* view = nullptr;
};

// The default rectangle is the whole window. From 160 to 400 adds 240, giving -260; from 400 to 30
// takes off 370, giving -630. The sideways part is ignored because the view scrolls vertically.
TEST_F(ScrollViewExt, AFreshViewScrollsWhereverTheFingerIs) {
    const Size win = director->getWinSize();
    EXPECT_EQ(view->getTouchRect(), Rect(0, 0, win.width, win.height));
    startDrag();
    touches().touchMoved(1, Vec2(200, 400));  // far above the view, still on the screen
    EXPECT_FLOAT_EQ(offsetY(), -260);
    touches().touchMoved(1, Vec2(600, 30));   // below and beside it
    EXPECT_FLOAT_EQ(offsetY(), -630);
}

// Moves outside the rectangle still update the last point. Coming back from 300 to 190 therefore
// gives -110, from -480 to -590; measured from 180, the last point inside, it would give +10.
TEST_F(ScrollViewExt, WithItsOwnRectADragThatLeavesStopsAndResumesWhenBack) {
    view->setTouchRect(view->getViewRect());
    startDrag();
    touches().touchMoved(1, Vec2(200, 180));
    EXPECT_FLOAT_EQ(offsetY(), -480);
    touches().touchMoved(1, Vec2(200, 260));  // left the rectangle: no scroll
    touches().touchMoved(1, Vec2(200, 300));
    EXPECT_FLOAT_EQ(offsetY(), -480);
    touches().touchMoved(1, Vec2(200, 190));  // back: moves from the last point again
    EXPECT_FLOAT_EQ(offsetY(), -590);
}

// The slop is measured from where the touch began, not from the previous move: 156 to 144 is a
// jump of 12, yet each point is only 6 from 150.
TEST_F(ScrollViewExt, MovesBelowTheSlopDoNotScroll) {
    touches().touchBegan(scene, 1, Vec2(200, 150));
    for (float y : {151.f, 153.f, 156.f, 144.f}) {
        touches().touchMoved(1, Vec2(200, y));
        EXPECT_FALSE(view->isTouchMoved());
        EXPECT_FLOAT_EQ(offsetY(), -500);
    }
    touches().touchMoved(1, Vec2(200, 158));  // 8: accepted, moves nothing yet
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(offsetY(), -500);
    touches().touchMoved(1, Vec2(200, 163));
    EXPECT_FLOAT_EQ(offsetY(), -495);
}

// The drag of 40 from y 160 is divided by the vertical damping of 4, so the offset moves by 10.
TEST_F(ScrollViewExt, MovesAreDividedByTheBounceDamping) {
    view->setBounceDamping(Vec2(1, 4));
    startDrag();
    touches().touchMoved(1, Vec2(200, 200));
    EXPECT_FLOAT_EQ(offsetY(), -490);
}

// The plain read has to come first, because creating a reader through the proxy changes the shared
// library, and even a reader made directly by LayoutReader then builds the extended class.
TEST_F(ScrollViewExt, ReadersOfTheProxyBuildExtViewsAndFromThenOnEveryReaderDoes) {
    varn_test::ScratchDir scratch;
    scratch.write("list.layout",
                  "layout 1\nnode Node\n  node ScrollView as list\n    prop contentSize size 300 120\n"
                  "    prop direction intlabel 0\n    prop scale float 0.5\n  end\nend\n");
    auto readList = [&](LayoutReader* reader) {
        Node* root = reader->readNodeGraphFromFile(scratch.file("list.layout"));
        return root ? root->getChildren().at(0) : nullptr;
    };
    // Before: the engine's scroll view, and "scale" as a float is no property of it.
    varn_test::LogCapture capture;
    LayoutReader* plain = LayoutReader::create();
    Node* before = readList(plain);
    EXPECT_NE(dynamic_cast<ScrollView*>(before), nullptr);
    EXPECT_EQ(dynamic_cast<CCScrollViewExt*>(before), nullptr);
    EXPECT_EQ(plain->errors().size(), 1u);

    varn::CCBProxyExt* proxy = varn::CCBProxyExt::create();
    LayoutReader* reader = proxy->createCCBReader();
    auto* ext = dynamic_cast<CCScrollViewExt*>(readList(reader));
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(reader->errors().empty());
    EXPECT_EQ(ext->getViewSize(), Size(300, 120));
    EXPECT_EQ(ext->getDirection(), ScrollViewDirection::Horizontal);
    EXPECT_FLOAT_EQ(ext->getScale(), 0.5f);
    EXPECT_NE(dynamic_cast<CCScrollViewExt*>(readList(LayoutReader::create())), nullptr);
    // The extension's loader is registered once: a later reader keeps it.
    NodeLoader* loader = NodeLoaderLibrary::sharedNodeLoaderLibrary()->getNodeLoader("ScrollView");
    proxy->createCCBReader();
    EXPECT_EQ(NodeLoaderLibrary::sharedNodeLoaderLibrary()->getNodeLoader("ScrollView"), loader);
}

// The unknown property is reported with its file and line, but the node is still built.
TEST_F(ScrollViewExt, OtherLabelledIntegersGoToTheScaledFloatHandler) {
    varn_test::ScratchDir scratch;
    varn_test::LogCapture capture;
    scratch.write("odd.layout", "layout 1\nnode ScrollView\n  prop bounceStyle intlabel 2\nend\n");
    LayoutReader* reader = varn::CCBProxyExt::create()->createCCBReader();
    ASSERT_NE(reader->readNodeGraphFromFile(scratch.file("odd.layout")), nullptr);
    // The base's scaled-float handler knows no such name either.
    EXPECT_TRUE(capture.contains("odd.layout:3: class 'ScrollView' has no intlabel property 'bounceStyle'"));
}

// The visible range is the negated offset divided by the zoom, as high as the view divided by the
// zoom: 500 / 0.5 = 1000 up to 600 / 0.5 = 1200. An entry that only partly overlaps it counts as
// visible.
TEST_F(ScrollViewExt, NodeVisibilityAsATableOfCases) {
    // Offset (0, -500) at zoom 1 shows container y 500 … 600.
    struct Case {
        Vec2 position;
        Vec2 offset;
        float zoom;
        bool visible;
    };
    const Case cases[] = {
        {{0, 520}, {0, 0}, 1, true},
        {{0, 560}, {0, 0}, 1, true},    // reaches past the top
        {{0, 700}, {0, 0}, 1, false},
        {{0, 700}, {0, -150}, 1, true},  // moved by the offset into view
        {{0, 440}, {0, 0}, 1, false},    // ends at 490
        {{300, 520}, {0, 0}, 1, false},  // right of the view
        {{0, 1100}, {0, 0}, 0.5f, true},  // zoom 0.5: visible container y 1000 … 1200
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(checked);
        view->setMinScale(0.5f);
        view->setZoomScale(c.zoom);
        // Set after the zoom, so that each case starts from the same offset whatever the zoom
        // change did to it.
        view->setContentOffset(Vec2(0, -500));
        Node* entry = Node::create();
        entry->setContentSize(Size(100, 50));
        entry->setPosition(c.position);
        view->addChild(entry);
        EXPECT_EQ(varn::isScrollViewNodeVisible(view, entry, c.offset), c.visible);
        entry->removeFromParent();
        ++checked;
    }
    EXPECT_EQ(checked, 7);
    // A missing view or node gives false.
    EXPECT_FALSE(varn::isScrollViewNodeVisible(nullptr, Node::create(), Vec2()));
    EXPECT_FALSE(varn::isScrollViewNodeVisible(view, nullptr, Vec2()));
}

}  // namespace
