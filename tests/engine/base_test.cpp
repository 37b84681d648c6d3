// Reference counting, containers, geometry, settings and notifications.
#include <gtest/gtest.h>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/Settings.h"
#include "engine/base/Values.h"
#include "engine/events/NotificationCenter.h"
#include "support/TestSupport.h"

using namespace engine;

namespace {
// Checks the engine's base classes: reference counts and pools, containers, geometry, settings and
// notifications. The probe adds one to a caller's counter when it is destroyed, which lets a test
// see the exact moment an object dies. The counter is borrowed and must outlive the probe.
// Settings and the notification center are shared instances, so tests that change them put them
// back at the end.
struct Probe : Ref {
    explicit Probe(int* deaths) : deaths_(deaths) {}
    ~Probe() override { ++*deaths_; }
    int* deaths_;
};
}  // namespace

TEST(Autorelease, ObjectLivesUntilThePoolDrainsUnlessRetained) {
    int deaths = 0;
    AutoreleasePool pool;
    Probe* kept = new Probe(&deaths);
    Probe* dropped = new Probe(&deaths);
    kept->autorelease();
    dropped->autorelease();
    // The creation reference now belongs to the pool and this one to the test, so the drain takes
    // the count from 2 to 1 and not to 0.
    kept->retain();
    EXPECT_TRUE(pool.contains(kept));
    pool.drain();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->referenceCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST(Autorelease, NestedPoolsDrainOnlyTheirOwnObjects) {
    int deaths = 0;
    AutoreleasePool outer;
    Probe* owned = new Probe(&deaths);  // created with one reference, never autoreleased
    (new Probe(&deaths))->autorelease();
    {
        // While it exists this pool receives the autoreleased objects; its destructor drains it
        // and leaves the outer pool's probe alone.
        AutoreleasePool inner;
        (new Probe(&deaths))->autorelease();
    }
    EXPECT_EQ(deaths, 1);
    outer.drain();
    EXPECT_EQ(deaths, 2);
    owned->release();
    EXPECT_EQ(deaths, 3);
}

TEST(Containers, RetainWhatTheyHoldAndReleaseOnRemoval) {
    int deaths = 0;
    AutoreleasePool pool;
    Array* array = Array::create();
    Dictionary* dict = Dictionary::create();
    auto* p = new Probe(&deaths);
    array->addObject(p);
    dict->setObject(p, "k");
    // Gives up the creation reference, so the two containers are the only owners.
    p->release();
    EXPECT_EQ(p->referenceCount(), 2u);
    dict->setObject(String::create("replaced"), "k");
    EXPECT_EQ(p->referenceCount(), 1u);
    EXPECT_EQ(dict->stringForKey("k"), "replaced");
    EXPECT_EQ(dict->stringForKey("missing"), "");
    // The array was the last owner, so the probe dies at once without a drain.
    array->removeObject(p);
    EXPECT_EQ(deaths, 1);
}

TEST(Geometry, RectanglesAndTransforms) {
    Rect r(0, 0, 10, 20);
    EXPECT_TRUE(r.containsPoint({10, 20}));  // edges count
    EXPECT_FALSE(r.containsPoint({10.01f, 5}));
    // Rectangles that share only a corner point count as intersecting.
    EXPECT_TRUE(r.intersectsRect(Rect(10, 20, 5, 5)));
    EXPECT_FALSE(r.intersectsRect(Rect(11, 0, 5, 5)));
    // Horizontally -5 to 10 gives width 15, vertically 0 to 35 gives height 35.
    EXPECT_EQ(r.unionWithRect(Rect(-5, 5, 1, 30)), Rect(-5, 0, 15, 35));

    // The call added last acts first on a point: (1, 0) is scaled to (2, 0), rotated to (0, 2) and
    // moved to (100, 52).
    AffineTransform t = AffineTransform::identity().translated(100, 50).rotated(degreesToRadians(90)).scaled(2, 2);
    Vec2 p = t.apply({1, 0});
    EXPECT_TRUE(p.fuzzyEquals({100, 52}, 1e-4f)) << p.x << "," << p.y;
    Vec2 back = t.inverted().apply(p);
    EXPECT_TRUE(back.fuzzyEquals({1, 0}, 1e-4f));
    EXPECT_TRUE(t.after(t.inverted()).fuzzyEquals(AffineTransform::identity(), 1e-5f));
    // A quarter turn maps (x, y) to (-y, x), so the 4 by 2 box covers x from -2 to 0 and y from 0
    // to 4.
    Rect box = AffineTransform::identity().rotated(degreesToRadians(90)).applyRect(Rect(0, 0, 4, 2));
    EXPECT_TRUE(box.fuzzyEquals(Rect(-2, 0, 2, 4), 1e-4f));
}

TEST(Settings, FileTextOverridesAndBytes) {
    Settings& s = Settings::instance();
    s.clear();
    varn_test::LogCapture logs;
    // The bad fifth line makes the result false, but the lines before and after it are still
    // loaded.
    EXPECT_FALSE(s.loadText("# comment\n\na = 1\nb=  hello world \nbroken line\nkey = 0A 0b ff\n", "t"));
    EXPECT_TRUE(logs.contains("t:5: expected 'key = value'"));
    EXPECT_EQ(s.getInt("a"), 1);
    EXPECT_EQ(s.getString("b"), "hello world");
    EXPECT_EQ(s.getBytes("key"), (std::vector<unsigned char>{0x0a, 0x0b, 0xff}));
    s.set("a", "x");
    EXPECT_EQ(s.getInt("a", 7), 7);  // not a number: the fallback
    // Text that is not pairs of hex digits gives no bytes at all.
    EXPECT_EQ(s.getBytes("b"), std::vector<unsigned char>{});
    s.clear();
    // Other tests read the same instance, so the development values are loaded again.
    varn_test::loadDevSettings();
}

TEST(Settings, DevelopmentFileCarriesEveryKeyAsEightBytes) {
    // Cleared first, so that the sizes checked below can come only from the file.
    Settings::instance().clear();
    ASSERT_TRUE(Settings::instance().loadFile(VARN_DEV_SETTINGS));
    for (const char* key : {"key_afile", "key_filepak", "http_iv_mask"})
        EXPECT_EQ(Settings::instance().getBytes(key).size(), 8u) << key;
}

TEST(Notifications, ObserverMayRemoveItselfAndOthersWhileNotified) {
    NotificationCenter& nc = NotificationCenter::instance();
    int a = 0, b = 0, c = 0;
    // Only the addresses are used, as observer identities; the values are never read.
    int ta, tb, tc;
    nc.addObserver(&ta, "evt", [&](Ref*) { ++a; nc.removeObserver(&ta, "evt"); nc.removeAllObservers(&tb); });
    nc.addObserver(&tb, "evt", [&](Ref*) { ++b; });
    nc.addObserver(&tc, "evt", [&](Ref*) { ++c; });
    nc.postNotification("evt");
    nc.postNotification("evt");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);  // removed before its turn came
    EXPECT_EQ(c, 2);
    // The callback captures locals of this test, so it must not stay registered after the test
    // returns.
    nc.removeAllObservers(&tc);
    EXPECT_EQ(nc.observerCount("evt"), 0u);
}
