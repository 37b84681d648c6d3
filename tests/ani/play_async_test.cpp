// Asynchronous loading: the folder report at the first frame after its
// worker, the texture load through the loader thread, and the plist's
// image name.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ani/CCAniNodeLoadAsync.h"
#include "ani/CCTextureLoadAsyncNode.h"
#include "engine/base/MainThread.h"
#include "play_Fixture.h"

using play_test::PlayFixture;

class Async : public PlayFixture {
protected:
    // Running the chunk resets calls and leaves the inner function on the stack, where it is
    // registered before the pop. The results live in the globals calls and args, so a second
    // recorder in the same Lua state would reset and share them.
    int recorder() {
        EXPECT_EQ(luaL_loadstring(L, "calls = 0; return function(...) calls = calls + 1; args = {...} end"), 0);
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
        int h = engine::script::registerHandler(L, -1);
        lua_pop(L, 1);
        return h;
    }
    // Gives the i-th argument of the last call, counted from 1, then a colon and the number of
    // arguments. A call with just "actors/hero" reads "actors/hero:1".
    std::string argString(int i) {
        std::string code = "return tostring(args[" + std::to_string(i) + "]) .. ':' .. #args";
        luaL_loadstring(L, code.c_str());
        lua_pcall(L, 0, 1, 0);
        std::string s = lua_tostring(L, -1);
        lua_pop(L, 1);
        return s;
    }
};

TEST_F(Async, FolderReportComesAtTheNextFrameNeverTheCallingOne) {
    an::CCAniNodeLoadAsync* loader = an::CCAniNodeLoadAsync::create();
    scene->addChild(loader);
    const int handler = recorder();
    // Started from inside a frame, as scripts do.
    scene->scheduleOnce([&](float) {
        loader->load("actors/hero", handler);
        loader->joinWorker();  // the worker has signalled before this frame ends
    }, "start", 0);
    step(1.0f / 60);
    // The worker is done, yet the handler has not run: an update scheduled during a step first
    // runs in the next one. The finished flag is static and falls back to 0 once the report is
    // made.
    EXPECT_EQ(an::CCAniNodeLoadAsync::loadFinished(), 1);
    EXPECT_EQ(global("calls"), 0);
    step(1.0f / 60);
    EXPECT_EQ(global("calls"), 1);
    EXPECT_EQ(argString(1), "actors/hero:1");
    EXPECT_EQ(an::CCAniNodeLoadAsync::loadFinished(), 0);
    EXPECT_FALSE(engine::Director::getInstance()->getScheduler()->isUpdateScheduled(loader));
    // One more frame shows that the report is not repeated.
    step(1.0f / 60);
    EXPECT_EQ(global("calls"), 1);
}

TEST_F(Async, WithoutAFunctionTheStepStillUnschedules) {
    an::CCAniNodeLoadAsync* loader = an::CCAniNodeLoadAsync::create();
    scene->addChild(loader);
    // Handler 0 stands for no function. The update must still unschedule itself, or it would go on
    // running each frame with nothing to report.
    loader->load("a", 0);
    loader->joinWorker();
    EXPECT_TRUE(engine::Director::getInstance()->getScheduler()->isUpdateScheduled(loader));
    step(1.0f / 60);
    EXPECT_FALSE(engine::Director::getInstance()->getScheduler()->isUpdateScheduled(loader));
    EXPECT_EQ(an::CCAniNodeLoadAsync::resPath(), "a");
}

TEST_F(Async, TextureArrivesOnTheMainThreadWithItsPath) {
    const std::string image = writeActor("pic", "{}", {"x.png"}) + "/actor.png";
    const int handler = recorder();
    // The node is not added to the scene, so this reference is what keeps it alive while the
    // loader thread works.
    engine::RefPtr<an::CCTextureLoadAsyncNode> node(an::CCTextureLoadAsyncNode::create(image, handler));
    EXPECT_EQ(global("calls"), 0);  // never inside create
    // The load finishes at an unknown time, so the loop polls up to 500 times with 2 ms of sleep
    // each, about a second at least, and stops at the first call. Both the frame step and the task
    // drain run here because the result is delivered on this thread.
    for (int i = 0; i < 500 && global("calls") == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        step(1.0f / 60);
        engine::drainMainThreadTasks();
    }
    EXPECT_EQ(global("calls"), 1);
    EXPECT_EQ(argString(1), image + ":2");
}

TEST_F(Async, PlistWithoutTextureNameYieldsThePngBesideIt) {
    scratch.write("ui/actor.plist", play_test::atlasPlist({"a.png"}, ""));
    scratch.write("named/actor.plist", play_test::atlasPlist({"a.png"}, "sheet.png"));
    struct Case {
        std::string plist, image;
    } cases[] = {{"ui/actor.plist", "ui/actor.png"},
                 {scratch.file("named/actor.plist"), scratch.file("named/sheet.png")},
                 {"ui/noext", "ui/noext.png"},
                 {"a.b/file", "a.b/file.png"}};
    // A texture name in the plist is joined to the plist's folder. Otherwise the extension of the
    // last path component becomes .png, or .png is appended if there is none; the dot in the
    // folder "a.b" does not count as an extension.
    for (const Case& c : cases) EXPECT_EQ(an::CCAniNodeLoadAsync::parsePlistTextureFileName(c.plist), c.image) << c.plist;
}
