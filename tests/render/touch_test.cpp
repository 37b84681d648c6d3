// The touch dispatcher of the desktop host: which layers get a touch, in
// which order, and where.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/platform/TouchDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace render_test {
namespace {

using namespace engine;

// Feeds window events straight into a TouchDispatcher and checks which layers hear of them. Each
// RecordingLayer appends its callbacks to this shared list, and a test compares the whole list, so
// order, positions and absent calls are all checked together. The layers must be in the running
// scene before the press, because the press decides who receives the rest of the touch.
std::vector<std::string> g_events;

class RecordingLayer : public Layer {
public:
    // `claims` is the answer given to a press, and `swallows` says whether such a claim keeps the
    // touch from the layers after it. The layer is autoreleased, so the caller owns nothing and a
    // scene has to hold it.
    static RecordingLayer* make(const std::string& name, int priority, bool claims, bool swallows) {
        auto* l = new RecordingLayer();
        l->init();
        l->autorelease();
        l->name_ = name;
        l->claims_ = claims;
        l->setTouchEnabled(true);
        l->setTouchPriority(priority);
        l->setSwallowsTouches(swallows);
        return l;
    }
    bool onTouchBegan(const Touch& t) override {
        // Recorded before the answer, so a layer that refuses still shows that it was asked.
        g_events.push_back(name_ + ":began@" + std::to_string(int(t.location.x)) + "," +
                           std::to_string(int(t.location.y)));
        return claims_;
    }
    void onTouchMoved(const Touch& t) override {
        g_events.push_back(name_ + ":moved@" + std::to_string(int(t.location.x)) + "," +
                           std::to_string(int(t.location.y)));
    }
    // No position is recorded, so the tests do not check where a release lands.
    void onTouchEnded(const Touch&) override { g_events.push_back(name_ + ":ended"); }

private:
    std::string name_;
    bool claims_ = false;
};

class Touches : public ::testing::Test {
protected:
    // The 200 x 100 frame shows a 400 x 200 design, which makes one frame pixel two world units on
    // both axes.
    void SetUp() override {
        g_events.clear();
        Director* director = Director::getInstance();
        director->getView()->setFrameSize(200, 100);
        director->getView()->setDesignResolutionSize(400, 200, ResolutionPolicy::ExactFit);
        scene = Scene::create();
        director->runWithScene(scene);
    }
    void TearDown() override { Director::destroyInstance(); }
    // Coordinates are frame pixels with y down from the top left.
    void press(float x, float y) { dispatcher.handle({WindowEvent::TouchBegan, x, y}); }
    void move(float x, float y) { dispatcher.handle({WindowEvent::TouchMoved, x, y}); }
    void release(float x, float y) { dispatcher.handle({WindowEvent::TouchEnded, x, y}); }

    Scene* scene = nullptr;
    TouchDispatcher dispatcher;
};

TEST_F(Touches, HighestPriorityFirstAndASwallowingClaimStopsTheRest) {
    scene->addChild(RecordingLayer::make("low", 0, true, true));
    scene->addChild(RecordingLayer::make("high", 5, true, true));
    press(50, 25);  // frame (50, 25) from the top left → world (100, 150)
    move(60, 25);
    release(60, 25);
    // World y is (100 - 25) x 2 = 150, and the move to x 60 gives 120. "low" would claim too but
    // is never asked.
    EXPECT_EQ(g_events, (std::vector<std::string>{"high:began@100,150", "high:moved@120,150", "high:ended"}));
    EXPECT_FALSE(dispatcher.isTouchActive());
}

TEST_F(Touches, NonSwallowingAndRefusingLayersPassTheTouchOn) {
    scene->addChild(RecordingLayer::make("first", 0, true, false));   // drawn first
    // Swallowing counts only together with a claim, so this refusal lets "first" have the touch.
    scene->addChild(RecordingLayer::make("second", 0, false, true));  // drawn later: asked first, refuses
    // Priority 9 would put this layer, and the one outside the scene, ahead of the others if they
    // were eligible.
    Layer* disabled = RecordingLayer::make("disabled", 9, true, true);
    disabled->setTouchEnabled(false);
    scene->addChild(disabled);
    RecordingLayer::make("offstage", 9, true, true);  // not in the scene
    press(0, 100);
    release(0, 100);
    // "second" gets no end, since it did not claim the press. Frame (0, 100) is the bottom-left
    // corner, world (0, 0).
    EXPECT_EQ(g_events, (std::vector<std::string>{"second:began@0,0", "first:began@0,0", "first:ended"}));
}

TEST_F(Touches, MovesWithoutAPressGoNowhere) {
    // This layer would claim a press, so the empty list comes from the missing press alone.
    scene->addChild(RecordingLayer::make("layer", 0, true, true));
    move(10, 10);
    release(10, 10);
    EXPECT_TRUE(g_events.empty());
}

}  // namespace
}  // namespace render_test
