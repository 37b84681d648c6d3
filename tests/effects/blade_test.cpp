// The blade trail's points, strip and retraction (null renderer: the draw
// step only marks the blade as drawn and hands the renderer its strip).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/CCBlade.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/renderer/NullRenderer.h"
#include "engine/scene/Scene.h"

using engine::Vec2;
using varn::CCBlade;

namespace {

class Blade : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(scene);
        step(0);
        blade = CCBlade::bladeWithMaximumPoint(50);
        ASSERT_NE(blade, nullptr);
        scene->addChild(blade);
        blade->release();  // the scene keeps it
    }
    void TearDown() override {
        engine::Director::destroyInstance();
        pool.drain();
    }
    void step(float dt) { engine::Director::getInstance()->step(dt); }

    engine::AutoreleasePool pool;
    engine::Scene* scene = nullptr;
    CCBlade* blade = nullptr;
};

::testing::AssertionResult near(Vec2 a, Vec2 b, float tolerance = 1e-4f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") vs (" << b.x << ", " << b.y << ")";
}

}  // namespace

TEST(BladeLimits, LimitsBelowTwoAndAboveTheMaximumAreRefused) {
    for (int limit : {-1, 0, 1, CCBlade::kMaxLimit + 1}) EXPECT_EQ(CCBlade::bladeWithMaximumPoint(limit), nullptr) << limit;
    CCBlade* two = CCBlade::bladeWithMaximumPoint(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->referenceCount(), 1u);  // owned by the caller, not autoreleased
    EXPECT_EQ(two->getVertices().size(), 9u);
    EXPECT_EQ(two->getTexCoords()[0], Vec2(0, 0.5f));
    EXPECT_FLOAT_EQ(two->getWidth(), 5);
    two->release();
}

TEST_F(Blade, FirstPointsAreStoredAndTheStripIsDrawnFromThree) {
    blade->push(Vec2(100, 100));
    EXPECT_EQ(blade->getPath().size(), 1u);
    EXPECT_EQ(blade->stripVertexCount(), 0u);
    blade->push(Vec2(105, 100));
    EXPECT_EQ(blade->getPath().size(), 2u);
    EXPECT_EQ(blade->stripVertexCount(), 2u);
    step(1.0f / 60);
    EXPECT_FALSE(blade->isDrawn());  // 2 points: nothing drawn
    blade->push(Vec2(110, 100));
    step(1.0f / 60);
    EXPECT_TRUE(blade->isDrawn());
    blade->push(Vec2(115, 100));
    EXPECT_FALSE(blade->isDrawn());  // a push clears it

    // Newest first: tip at the newest point, a pair around each inner point,
    // the tail at the oldest. Width 5 over 4 points: half-widths 5 and 3.75.
    const auto& v = blade->getVertices();
    const auto& t = blade->getTexCoords();
    ASSERT_EQ(blade->stripVertexCount(), 6u);
    EXPECT_TRUE(near(v[0], Vec2(115, 100)));
    // segment 115 → 110 runs left: its left normal points down
    EXPECT_TRUE(near(v[1], Vec2(110, 95)));
    EXPECT_TRUE(near(v[2], Vec2(110, 105)));
    EXPECT_TRUE(near(v[3], Vec2(105, 96.25f)));
    EXPECT_TRUE(near(v[4], Vec2(105, 103.75f)));
    EXPECT_TRUE(near(v[5], Vec2(100, 100)));
    EXPECT_EQ(t[0], Vec2(0, 0.5f));
    EXPECT_EQ(t[1], Vec2(0.25f, 1));
    EXPECT_EQ(t[2], Vec2(0.25f, 0));
    EXPECT_EQ(t[3], Vec2(0.5f, 1));
    EXPECT_EQ(t[4], Vec2(0.5f, 0));
    EXPECT_EQ(t[5], Vec2(0.75f, 0.5f));
}

TEST_F(Blade, FarPointsAreFilledTenUnitsApart) {
    blade->push(Vec2(0, 0));
    blade->push(Vec2(25, 0));  // 25 units: 3 points at 1/3, 2/3 and the full distance
    ASSERT_EQ(blade->getPath().size(), 4u);
    EXPECT_TRUE(near(blade->getPath()[0], Vec2(25, 0)));
    EXPECT_TRUE(near(blade->getPath()[1], Vec2(25.0f * 2 / 3, 0)));
    EXPECT_TRUE(near(blade->getPath()[2], Vec2(25.0f / 3, 0)));
    EXPECT_TRUE(near(blade->getPath()[3], Vec2(0, 0)));
    blade->push(Vec2(25, 9.9f));  // closer than 10: exactly one point
    EXPECT_EQ(blade->getPath().size(), 5u);

    for (int i = 0; i < 20; ++i) blade->push(Vec2(25 + 40.0f * static_cast<float>(i + 1), 9.9f));
    EXPECT_EQ(blade->getPath().size(), 50u);  // never more than the limit
    EXPECT_TRUE(near(blade->getPath()[0], Vec2(825, 9.9f)));
}

// Ten units is the first distance that is filled: a point 9.9 away is
// added alone, one 10 away with the point halfway.
TEST_F(Blade, TheFillStartsAtExactlyTenUnits) {
    const struct {
        float distance;
        size_t added;
    } cases[] = {{9.99f, 1}, {10, 2}, {19.99f, 2}, {20, 3}};
    int n = 0;
    for (const auto& c : cases) {
        blade->popup(1000);
        blade->push(Vec2(0, 0));
        blade->push(Vec2(0, c.distance));
        EXPECT_EQ(blade->getPath().size(), 1 + c.added) << c.distance;
        EXPECT_TRUE(near(blade->getPath()[0], Vec2(0, c.distance))) << c.distance;
        ++n;
    }
    EXPECT_EQ(n, 4);
}

// Near pushes keep the newest points within the limit too, dropping the
// oldest.
TEST_F(Blade, NearPushesDropTheOldestPastTheLimit) {
    for (int i = 0; i < 60; ++i) {
        blade->push(Vec2(5.0f * float(i), 0));
        ASSERT_LE(blade->getPath().size(), 50u) << "push " << i;  // before the strip outgrows its arrays
    }
    ASSERT_EQ(blade->getPath().size(), 50u);
    EXPECT_TRUE(near(blade->getPath().front(), Vec2(5 * 59, 0)));
    EXPECT_TRUE(near(blade->getPath().back(), Vec2(5 * 10, 0)));
    EXPECT_LE(blade->stripVertexCount(), blade->getVertices().size());
}

// A push from far away makes only the points the limit keeps, and a point
// at infinity is ignored.
TEST_F(Blade, FarAndInfinitePushesStayWithinTheLimit) {
    blade->push(Vec2(0, 0));
    blade->push(Vec2(1e12f, 0));  // a hundred billion filler points before
    ASSERT_EQ(blade->getPath().size(), 50u);
    EXPECT_TRUE(near(blade->getPath()[0], Vec2(1e12f, 0)));
    blade->push(Vec2(std::numeric_limits<float>::infinity(), 0));
    blade->push(Vec2(std::nanf(""), 0));
    ASSERT_EQ(blade->getPath().size(), 50u);
    EXPECT_TRUE(near(blade->getPath()[0], Vec2(1e12f, 0)));
}

TEST_F(Blade, RetractionIgnoresPushesAndStepsOncePerSixtiethOfASecond) {
    for (int i = 0; i < 8; ++i) blade->push(Vec2(5.0f * static_cast<float>(i), 0));
    ASSERT_EQ(blade->getPath().size(), 8u);
    blade->reset();
    blade->push(Vec2(100, 100));
    EXPECT_EQ(blade->getPath().size(), 8u);

    // a first frame of 20 ms removes 2 points and carries about -13.3 ms
    step(0.02f);
    EXPECT_EQ(blade->getPath().size(), 6u);
    EXPECT_NEAR(blade->getPopCarry(), 0.02f - 2.0f / 60, 1e-6);
    EXPECT_TRUE(near(blade->getPath().back(), Vec2(10, 0)));  // from the old end
    step(1.0f / 60);
    EXPECT_EQ(blade->getPath().size(), 5u);
    for (int i = 0; i < 3; ++i) step(1.0f / 60);
    // at 2 points the trail empties and the retraction ends
    EXPECT_TRUE(blade->getPath().empty());
    EXPECT_FALSE(blade->isRetracting());
    EXPECT_EQ(blade->getParent(), scene);  // not finished: it stays
    blade->push(Vec2(1, 1));
    EXPECT_EQ(blade->getPath().size(), 1u);
}

TEST_F(Blade, AFinishedBladeLeavesItsParentWhenTheTrailIsGone) {
    engine::RefPtr<CCBlade> keep(blade);
    for (int i = 0; i < 4; ++i) blade->push(Vec2(5.0f * static_cast<float>(i), 0));
    blade->finish();
    blade->dim(true);
    for (int i = 0; i < 3 && blade->getParent(); ++i) step(1.0f / 60);
    EXPECT_EQ(blade->getParent(), nullptr);
    EXPECT_TRUE(blade->getPath().empty());
}

TEST_F(Blade, AutoDimRetractsOnlyAfterADraw) {
    blade->setAutoDim(true);
    for (int i = 0; i < 6; ++i) blade->push(Vec2(5.0f * static_cast<float>(i), 0));
    // the tick of a frame runs before its drawing: the first frame draws
    step(1.0f / 60);
    EXPECT_EQ(blade->getPath().size(), 6u);
    step(1.0f / 60);
    EXPECT_EQ(blade->getPath().size(), 5u);
    blade->push(Vec2(30, 0));  // a new point: no retraction until drawn again
    EXPECT_EQ(blade->getPath().size(), 6u);
    step(1.0f / 60);
    EXPECT_EQ(blade->getPath().size(), 6u);
}

TEST(BladeGeometry, AnglesAndNormals) {
    const float pi = static_cast<float>(M_PI);
    EXPECT_FLOAT_EQ(varn::fangle(Vec2(0, 0)), 0);
    EXPECT_FLOAT_EQ(varn::fangle(Vec2(0, 3)), pi / 2);
    EXPECT_FLOAT_EQ(varn::fangle(Vec2(0, -3)), -pi / 2);
    EXPECT_FLOAT_EQ(varn::fangle(Vec2(-2, 0)), -pi);
    EXPECT_FLOAT_EQ(varn::fangle(Vec2(1, 1)), pi / 4);
    EXPECT_FLOAT_EQ(varn::fangle(Vec2(-1, 1)), 3 * pi / 4);
    EXPECT_FLOAT_EQ(varn::fangle(Vec2(-1, -1)), 5 * pi / 4);
    Vec2 left, right;
    varn::f1(Vec2(0, 0), Vec2(0, 10), 2, &left, &right);  // going up: left is -x
    EXPECT_TRUE(near(left, Vec2(-2, 10)));
    EXPECT_TRUE(near(right, Vec2(2, 10)));
    EXPECT_FLOAT_EQ(varn::lagrange1(Vec2(0, 1), Vec2(2, 5), 1), 3);
    Vec2 p;
    varn::CCPointSet(&p, 3, 4);
    EXPECT_EQ(p, Vec2(3, 4));
}

// A pop count is any int a script passes: the smallest removes nothing (its
// count-down would have overflowed), the largest empties the trail.
TEST_F(Blade, PopCountsAtTheEndsOfTheIntRange) {
    blade->push(Vec2(0, 0));
    blade->push(Vec2(0, 5));
    blade->popup(std::numeric_limits<int>::min());
    EXPECT_EQ(blade->getPath().size(), 2u);
    blade->popup(std::numeric_limits<int>::max());
    EXPECT_TRUE(blade->getPath().empty());
}
