// The scroll view: dragging with the touch slop, deceleration, bounce,
// content offsets, zoom limits and pinch, visibility of entries, culling
// and the reports.
#include <gtest/gtest.h>

#include <vector>

#include "EngineFixture.h"
#include "engine/platform/Device.h"
#include "engine/renderer/NullRenderer.h"
#include "engine/renderer/Renderer.h"
#include "engine/ui/ScrollView.h"

using namespace engine;
using varn_test::EngineTest;

namespace {

// A node that submits one quad per draw (so culling can be counted).
class Block : public Node {
public:
    static Block* create(Size size) {
        auto* b = new Block();
        b->init();
        b->setContentSize(size);
        b->autorelease();
        return b;
    }
    void draw(Renderer& renderer, const AffineTransform& world) override {
        RenderVertex v[4];
        v[0].position = world.apply(Vec2(0, 0));
        QuadCommand q;
        q.vertices = v;
        q.quadCount = 1;
        renderer.submitQuads(q);
    }
};

class Counter : public ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(ScrollView*) override { ++zooms; }
    int scrolls = 0, zooms = 0;
};

// A vertical list: view 200 x 100 at (100, 100), content 200 x 500, shown
// from the middle (offset y -200 of the range -400 … 0).
class Scrolling : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Device::setDPI(160);  // slop: 0.04375 inch = 7 design units at scale 1
        view = ScrollView::create(Size(200, 100), nullptr);
        ASSERT_NE(view, nullptr);
        view->setPosition(100, 100);
        view->setDirection(ScrollViewDirection::Vertical);
        view->setContentSize(Size(200, 500));
        view->setContentOffset(Vec2(0, -200));
        scene->addChild(view);
    }
    TouchDispatcher& touches() { return director->getTouchDispatcher(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director->step(1.0f / 60);
    }
    // Begins at (200, 150) and moves 10 up (past the slop: that move only
    // starts the drag).
    void startDrag(int id = 1) {
        touches().touchBegan(scene, id, Vec2(200, 150));
        touches().touchMoved(id, Vec2(200, 160));
    }
    float offsetY() const { return view->getContentOffset().y; }

    ScrollView* view = nullptr;
};

TEST_F(Scrolling, DragMovesTheContentAlongTheDirectionAfterTheSlop) {
    touches().touchBegan(scene, 1, Vec2(200, 150));
    touches().touchMoved(1, Vec2(203, 156));  // 6 units: below the slop
    EXPECT_FALSE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(offsetY(), -200);
    touches().touchMoved(1, Vec2(206, 158));  // 8 units: starts the drag, moves nothing
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_FLOAT_EQ(offsetY(), -200);
    touches().touchMoved(1, Vec2(230, 178));  // 20 up, 24 across: only y counts
    EXPECT_EQ(view->getContentOffset(), Vec2(0, -180));
    touches().touchMoved(1, Vec2(230, 168));
    EXPECT_FLOAT_EQ(offsetY(), -190);
}

TEST_F(Scrolling, SlopScalesWithTheScreenDensity) {
    Device::setDPI(320);  // 0.04375 inch = 14 units
    touches().touchBegan(scene, 1, Vec2(200, 150));
    touches().touchMoved(1, Vec2(200, 160));
    EXPECT_FALSE(view->isTouchMoved());
    touches().touchMoved(1, Vec2(200, 165));
    EXPECT_TRUE(view->isTouchMoved());
}

TEST_F(Scrolling, ATouchOutsideTheViewIsNotClaimedAndMovesOutsideDoNotScroll) {
    touches().touchBegan(scene, 1, Vec2(50, 150));
    touches().touchMoved(1, Vec2(50, 190));
    EXPECT_FLOAT_EQ(offsetY(), -200);
    touches().touchEnded(1, Vec2(50, 190));

    startDrag(2);
    touches().touchMoved(2, Vec2(200, 250));  // above the view: no scroll
    EXPECT_FLOAT_EQ(offsetY(), -200);
    touches().touchMoved(2, Vec2(200, 190));  // back inside: 60 down since the last point
    EXPECT_FLOAT_EQ(offsetY(), -260);
}

TEST_F(Scrolling, ReleaseDeceleratesToAStop) {
    startDrag();
    touches().touchMoved(1, Vec2(200, 155));  // last move 5 down
    EXPECT_FLOAT_EQ(offsetY(), -205);
    touches().touchEnded(1, Vec2(200, 155));
    EXPECT_TRUE(view->isDecelerating());
    frames(1);
    EXPECT_NEAR(offsetY(), -210, 0.01);  // the first frame goes on at the drag's speed
    float last = offsetY();
    int frame = 0;
    for (; frame < 120 && view->isDecelerating(); ++frame) {
        frames(1);
        EXPECT_LE(offsetY(), last);
        last = offsetY();
    }
    EXPECT_FALSE(view->isDecelerating());
    EXPECT_LT(frame, 60);
    // 5 · (1 + 0.95 + 0.95² + …) until the step is 1 or less: about 84 more.
    EXPECT_NEAR(offsetY(), -205 - 84, 6);
    EXPECT_FALSE(view->isBouncing());
}

TEST_F(Scrolling, PastTheEdgeItBouncesBack) {
    view->setContentOffset(Vec2(0, -10));
    startDrag();
    touches().touchMoved(1, Vec2(200, 190));  // 30 up: 20 past the top edge (offset 0)
    EXPECT_FLOAT_EQ(offsetY(), 20);
    touches().touchEnded(1, Vec2(200, 190));
    frames(1);  // the deceleration meets its limit (a fifth of the view past the edge) and bounces
    EXPECT_TRUE(view->isBouncing());
    EXPECT_GT(offsetY(), 0);
    frames(12);  // more than the bounce's 0.15 s
    EXPECT_FALSE(view->isBouncing());
    EXPECT_FLOAT_EQ(offsetY(), 0);
}

TEST_F(Scrolling, WithoutBounceTheContentStaysInsideTheEdges) {
    view->setBounceable(false);
    view->setContentOffset(Vec2(0, -10));
    startDrag();
    touches().touchMoved(1, Vec2(200, 190));
    EXPECT_FLOAT_EQ(offsetY(), 0);
    view->setContentOffset(Vec2(0, -1000));
    EXPECT_FLOAT_EQ(offsetY(), -400);
}

TEST_F(Scrolling, ContentOffsetWithAndWithoutAnimation) {
    Counter counter;
    view->setDelegate(&counter);
    view->setContentOffset(Vec2(0, -300));
    EXPECT_FLOAT_EQ(offsetY(), -300);
    EXPECT_EQ(counter.scrolls, 1);

    view->setContentOffset(Vec2(0, -100), true);
    EXPECT_FLOAT_EQ(offsetY(), -300);  // nothing before the first frame
    frames(3);                         // 0.05 of 0.15 s
    EXPECT_NEAR(offsetY(), -300 + 200 / 3.0f, 0.5);
    frames(10);
    EXPECT_FLOAT_EQ(offsetY(), -100);
    EXPECT_GE(counter.scrolls, 1 + 9);

    view->setContentOffsetInDuration(Vec2(0, -400), 1.0f);
    frames(30);
    EXPECT_NEAR(offsetY(), -250, 0.5);
    frames(40);
    EXPECT_FLOAT_EQ(offsetY(), -400);
}

TEST_F(Scrolling, RangeOfOffsetsAndContentSmallerThanTheView) {
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, -400));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    view->setContentSize(Size(100, 60));  // lower than the view: pinned to its top
    EXPECT_EQ(view->minContainerOffset(), Vec2(0, 40));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 40));
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 40));
}

TEST_F(Scrolling, ZoomStaysWithinItsLimitsAndPinchScalesIt) {
    Counter counter;
    view->setDelegate(&counter);
    view->setDirection(ScrollViewDirection::Both);
    view->setContentOffset(Vec2(0, 0));
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    view->setZoomScale(3);  // limits 1 … 1 by default
    EXPECT_FLOAT_EQ(view->getZoomScale(), 1);
    EXPECT_EQ(counter.zooms, 0);

    view->setMinScale(0.5f);
    view->setMaxScale(3);
    view->setZoomScale(0.1f);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 0.5f);
    view->setZoomScale(10);
    EXPECT_FLOAT_EQ(view->getZoomScale(), 3);
    EXPECT_EQ(counter.zooms, 2);
    // Zooming keeps the view's centre on the same content point.
    view->setZoomScale(1);
    const Vec2 centre(100, 50);
    const Vec2 before = view->getContainer()->parentToNodeTransform().apply(centre);
    view->setZoomScale(2);
    const Vec2 after = view->getContainer()->parentToNodeTransform().apply(centre);
    EXPECT_TRUE(before.fuzzyEquals(after, 1e-3f)) << after.x << "," << after.y;

    view->setZoomScale(1);
    view->setContentOffset(Vec2(0, 0));
    touches().touchBegan(scene, 1, Vec2(150, 150));
    touches().touchBegan(scene, 2, Vec2(250, 150));  // 100 apart
    EXPECT_FALSE(view->isDragging());
    touches().touchMoved(2, Vec2(350, 150));  // 200 apart: twice
    EXPECT_FLOAT_EQ(view->getZoomScale(), 2);
    touches().touchMoved(2, Vec2(550, 150));  // 400 apart, 200 in the zoomed container: 4, capped at 3
    EXPECT_FLOAT_EQ(view->getZoomScale(), 3);
}

TEST_F(Scrolling, FullyVisibleEntriesAsATableOfCases) {
    // Entries 200 x 50 in the container at y; the view shows container
    // y 200 … 300 at offset -200.
    struct Case {
        float y;
        bool fully;
        bool visible;
        float offsetToShow;  // getNodeFullyVisibleOffset().y
    };
    const Case cases[] = {
        {220, true, true, -200},    // inside
        {200, true, true, -200},    // on the bottom edge
        {250, true, true, -200},    // on the top edge
        {270, false, true, -220},   // over the top: its top goes to the view's top
        {180, false, true, -180},   // under the bottom: its bottom goes to the bottom
        {400, false, false, -350},  // far above
        {0, false, false, 0},       // far below: at the bottom of the range
        {460, false, false, -400},  // past the range's end: clamped
    };
    size_t checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Node* entry = Node::create();
        entry->setContentSize(Size(200, 50));
        entry->setPosition(0, c.y);
        view->addChild(entry);  // goes into the container
        EXPECT_EQ(entry->getParent(), view->getContainer());
        EXPECT_EQ(view->isNodeFullyVisible(entry), c.fully);
        EXPECT_EQ(view->isNodeVisible(entry), c.visible);
        EXPECT_FLOAT_EQ(view->getNodeFullyVisibleOffset(entry).y, c.offsetToShow);
        entry->removeFromParent();
        ++checked;
    }
    EXPECT_EQ(checked, 8u);
    // An entry taller than the view is aligned at its top.
    Node* tall = Node::create();
    tall->setContentSize(Size(200, 150));
    tall->setPosition(0, 100);
    view->addChild(tall);
    EXPECT_FALSE(view->isNodeFullyVisible(tall));
    EXPECT_FLOAT_EQ(view->getNodeFullyVisibleOffset(tall).y, -150);
}

TEST_F(Scrolling, CullingLeavesOutEntriesOutsideTheView) {
    NullRenderer renderer;
    director->setRenderer(&renderer);
    for (int i = 0; i < 10; ++i) {
        Block* b = Block::create(Size(200, 50));
        b->setPosition(0, 50.f * i);
        view->addChild(b);
    }
    auto quadsDrawn = [&] {
        renderer.setRecording(true);
        renderer.clearSubmissions();
        director->step(0);
        size_t quads = 0;
        for (const auto& s : renderer.submissions()) quads += s.kind == NullRenderer::Kind::Quads;
        renderer.setRecording(false);
        return quads;
    };
    EXPECT_EQ(quadsDrawn(), 10u);
    view->setCullingEnabled(true);
    // Offset -200 shows container y 200 … 300: entries 3 (150 … 200, on the
    // edge), 4, 5 and 6 (300 … 350, on the edge).
    EXPECT_EQ(quadsDrawn(), 4u);
    view->setContentOffset(Vec2(0, -400));
    EXPECT_EQ(quadsDrawn(), 3u);  // 7 (on the edge), 8, 9
    director->setRenderer(nullptr);
}

TEST_F(Scrolling, ClippingIsSetAndResetAroundTheViewAndNestedViewsIntersect) {
    NullRenderer renderer;
    director->setRenderer(&renderer);
    ScrollView* inner = ScrollView::create(Size(100, 300), nullptr);
    inner->setPosition(150, 0);  // in the outer container, shown at y -200 … 100 of the view
    view->addChild(inner);
    std::vector<Rect> seen;
    // Record the clip in force while the probe draws.
    class Probe : public Node {
    public:
        explicit Probe(std::vector<Rect>* out) : out_(out) {}
        void draw(Renderer&, const AffineTransform&) override {
            Rect r;
            if (currentClip(&r)) out_->push_back(r);
        }
        std::vector<Rect>* out_;
    };
    auto* p = new Probe(&seen);
    inner->addChild(p);
    p->release();
    renderer.setRecording(true);
    director->step(0);
    ASSERT_EQ(seen.size(), 1u);
    // Outer view: world (100, 100, 200, 100); inner: (100 + 150, 100 - 200, 100, 300).
    EXPECT_TRUE(seen[0].fuzzyEquals(Rect(250, 100, 50, 100), 1e-3f));
    EXPECT_FALSE(currentClip(nullptr));  // reset after the frame
    size_t customs = 0;
    for (const auto& s : renderer.submissions()) customs += s.kind == NullRenderer::Kind::Custom;
    EXPECT_EQ(customs, 4u);  // begin and end for each view
    director->setRenderer(nullptr);
}

}  // namespace
