// Touch delivery to layers: order, claiming, swallowing, cancellation.
#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "engine/director/View.h"
#include "engine/scene/Layer.h"

using namespace engine;
using varn_test::EngineTest;

namespace {

class Pad : public Layer {
public:
    static Pad* create(std::string name, std::string* log, bool claims) {
        auto* pad = new Pad(std::move(name), log, claims);
        pad->init();
        pad->setTouchEnabled(true);
        pad->autorelease();
        return pad;
    }
    bool onTouchBegan(const Touch& t) override {
        *log_ += name_ + "b(" + std::to_string(int(t.location.x)) + "," + std::to_string(int(t.location.y)) + ") ";
        return claims_;
    }
    void onTouchMoved(const Touch&) override { *log_ += name_ + "m "; }
    void onTouchEnded(const Touch&) override { *log_ += name_ + "e "; }
    void onTouchCancelled(const Touch&) override { *log_ += name_ + "c "; }

private:
    Pad(std::string name, std::string* log, bool claims) : name_(std::move(name)), log_(log), claims_(claims) {}
    std::string name_;
    std::string* log_;
    bool claims_;
};

class Touches : public EngineTest {
protected:
    std::string log;
};

TEST_F(Touches, TopMostLayerFirstSwallowingStopsTheOfferAndClaimersGetTheRest) {
    Pad* bottom = Pad::create("B", &log, true);
    Pad* top = Pad::create("T", &log, true);
    Pad* idle = Pad::create("I", &log, false);
    scene->addChild(bottom);
    scene->addChild(idle);
    scene->addChild(top);
    TouchDispatcher& touches = director->getTouchDispatcher();

    touches.touchBegan(scene, 1, Vec2(10, 20));
    touches.touchMoved(1, Vec2(11, 20));
    touches.touchEnded(1, Vec2(12, 20));
    EXPECT_EQ(log, "Tb(10,20) Tm Te ");

    log.clear();
    top->setSwallowsTouches(false);
    touches.touchBegan(scene, 2, Vec2(1, 1));
    touches.touchEnded(2, Vec2(1, 1));
    EXPECT_EQ(log, "Tb(1,1) Ib(1,1) Bb(1,1) Te Be ");

    // Priority beats draw order; disabled and invisible layers are skipped.
    log.clear();
    bottom->setTouchPriority(5);
    idle->setVisible(false);
    top->setTouchEnabled(false);
    touches.touchBegan(scene, 3, Vec2(0, 0));
    EXPECT_EQ(log, "Bb(0,0) ");
    EXPECT_EQ(touches.activeTouches(), 1u);
    touches.cancelAll();
    EXPECT_EQ(log, "Bb(0,0) Bc ");
}

TEST_F(Touches, FramePixelsMapIntoTheSceneAndASceneSwitchCancels) {
    View* view = View::create();
    view->setFrameSize(2272, 1280);
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::FixedWidth);
    director->setView(view);
    view->release();
    Pad* pad = Pad::create("P", &log, true);
    scene->addChild(pad);
    director->handleTouch(TouchPhase::Began, 7, Vec2(200, 1280 - 100));  // y down in frame pixels
    EXPECT_EQ(log, "Pb(100,50) ");
    director->replaceScene(Scene::create());
    director->step(0);
    EXPECT_EQ(log, "Pb(100,50) Pc ");
    director->handleTouch(TouchPhase::Ended, 7, Vec2());
    EXPECT_EQ(log, "Pb(100,50) Pc ");
}

}  // namespace
