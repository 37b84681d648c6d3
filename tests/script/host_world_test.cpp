// World: the start-up order, the version check, the search paths, the
// display, the renderer-init entry and the script reload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ani/xaniManager.h"
#include "ani/xaniStrings/xaniStrs.h"
#include "engine/director/View.h"
#include "engine/events/NotificationCenter.h"
#include "engine/director/GLView.h"
#include "engine/scheduler/Scheduler.h"
#include "host/RendererInit.h"
#include "host_fixture.h"

namespace {

using HostWorld = HostFixture;

// One start of the host with a given stored version. Versions are compared as major * 10000 +
// minor * 100 + tiny, so 1.2.3 is 10203.
struct VersionCase {
    const char* name;
    int stored;        // "app-version-key" before the start; 0: never stored
    bool versionFile;  // whether assets/version exists (version 1.2.3)
    int storedAfter;
    // How many times the start must call the resetUpdateState hook.
    int resets;
};

TEST_F(HostWorld, VersionCheckOnStart) {
    // Only a rise over an earlier stored version resets the update state. A first run just stores
    // its number, a downgrade keeps the higher stored one, and an unreadable version neither
    // stores nor resets anything.
    const VersionCase cases[] = {
        {"first run", 0, true, 10203, 0},
        {"upgrade", 10102, true, 10203, 1},
        {"same version", 10203, true, 10203, 0},
        {"downgrade", 20000, true, 20000, 0},
        {"missing version file", 0, false, 0, 0},
        {"missing version file, stored version", 10203, false, 10203, 0},
    };
    // All cases share one fixture, so the version file, the version cache and the stored key are
    // cleared by hand; otherwise a case would see the version of the one before it.
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::FileUtils::removeFile(game.file("assets/version"));
        if (c.versionFile) writeVersion(1, 2, 3);
        varn::clearAppVersionCache();
        engine::UserDefaults& defaults = engine::UserDefaults::instance();
        defaults.deleteValueForKey("app-version-key");
        if (c.stored) defaults.setIntegerForKey("app-version-key", c.stored);
        int resets = 0;
        // The hook counts into this round's own variable, so it is installed again for each case.
        varn::hostServices().resetUpdateState = [&] { ++resets; };

        ASSERT_TRUE(world()->initLuaEngine());
        EXPECT_EQ(defaults.getIntegerForKey("app-version-key"), c.storedAfter);
        EXPECT_EQ(resets, c.resets);

        // The next start finds the stored version and does nothing.
        lua()->shutdown();
        ASSERT_TRUE(world()->initLuaEngine());
        EXPECT_EQ(resets, c.resets);
        EXPECT_EQ(defaults.getIntegerForKey("app-version-key"), c.storedAfter);
        lua()->shutdown();
    }
}

TEST_F(HostWorld, AppVersionNumberAndItsCache) {
    // No runtime is started here, and it is the start that normally sets the search paths, so the
    // test makes the version file reachable itself.
    engine::FileUtils::instance().setSearchPaths({"assets"});
    writeVersion(2, 0, 0);
    EXPECT_EQ(world()->getAppVersion(), 20000);
    writeVersion(1, 2, 3);
    EXPECT_EQ(world()->getAppVersion(), 20000) << "a filled cache is kept";

    varn::clearAppVersionCache();
    EXPECT_EQ(world()->getAppVersion(), 10203);

    // An unreadable version file leaves the cache empty: the next call reads again.
    varn::clearAppVersionCache();
    engine::FileUtils::removeFile(game.file("assets/version"));
    // The file was found a moment ago; cached lookups are dropped along with the version cache so
    // that its removal is noticed.
    engine::FileUtils::instance().purgeCachedEntries();
    int reads = 0;
    // A copy of the current reader, taken before the hook is replaced. Calling through the hook
    // from inside the new lambda would call the lambda itself without end.
    const auto read = varn::hostServices().readVersionConfig;
    varn::hostServices().readVersionConfig = [&] {
        ++reads;
        return read();
    };
    EXPECT_EQ(world()->getAppVersion(), 0);
    EXPECT_EQ(world()->getAppVersion(), 0);
    // Two calls and two reads: a result of 0 is not kept as a cached version.
    EXPECT_EQ(reads, 2);
}

TEST_F(HostWorld, VersionIsReadFromTheApplicationBeforeAnyPatch) {
    writeVersion(1, 0, 0);
    // A patched version file must not decide the application version.
    writable.write("Patch/version", "<conf platform=\"desktop\" major=\"9\" minor=\"9\" tiny=\"9\"/>");
    // After the start, Patch/ comes ahead of assets/ in the search paths, so a lookup made then
    // would find 9.9.9 and give 90909. Getting 10000 shows that the version was read before those
    // paths took effect.
    ASSERT_TRUE(world()->initLuaEngine());
    EXPECT_EQ(world()->getAppVersion(), 10000);
}

TEST_F(HostWorld, SearchPathsWithAndWithoutPatchPath) {
    const std::string w = writable.path();
    const std::vector<std::string> tail{"Resources/", "Resources/res/img/card/", "scripts/", "assets/",
                                        "assets/scripts/"};
    // Writable folders come first so that a patched or cached file hides the shipped one of the
    // same name.
    std::vector<std::string> eight{w + "Patch/", w + "Patch/scripts/", w + "Cache/"};
    eight.insert(eight.end(), tail.begin(), tail.end());

    ASSERT_TRUE(world()->initLuaEngine());
    EXPECT_EQ(engine::FileUtils::instance().getSearchPaths(), eight);
    lua()->shutdown();

    varn_test::LogCapture log;
    varn::World::setPatchPath("/sdcard/extra");
    ASSERT_TRUE(world()->initLuaEngine());
    // The extra patch path gains its trailing slash and goes behind the writable folders but ahead
    // of everything shipped with the game.
    std::vector<std::string> nine{w + "Patch/", w + "Patch/scripts/", w + "Cache/", "/sdcard/extra/"};
    nine.insert(nine.end(), tail.begin(), tail.end());
    EXPECT_EQ(engine::FileUtils::instance().getSearchPaths(), nine);
    EXPECT_TRUE(log.contains("/sdcard/extra"));
    // Nothing in this test makes the Cache folder, so the start must have done it.
    EXPECT_TRUE(engine::FileUtils::isDirectoryExist(w + "Cache"));
}

TEST_F(HostWorld, StartupScriptRunsWithTheModulePaths) {
    // The script saves package.path while it runs, which proves that the module paths were in
    // place before it and not added afterwards.
    writeStartupScript("ranStartup = 1\nstartupPath = package.path");
    ASSERT_TRUE(world()->initLuaEngine());
    EXPECT_EQ(readGlobal("ranStartup"), 1);
    // Only the end of the path is compared, by cutting off as many characters as the expected text
    // has, since Lua's own default entries stand before it.
    lua()->executeString(
        ("pathOk = (startupPath:sub(-#'" + writable.path() + "Patch/scripts/?.lua;scripts/?.lua') == '" +
         writable.path() + "Patch/scripts/?.lua;scripts/?.lua') and 1 or 0")
            .c_str());
    EXPECT_EQ(readGlobal("pathOk"), 1);
}

TEST_F(HostWorld, StartupScriptErrorsNameTheScriptAndLine) {
    // The error sits on the second line so that the log has to carry both the chunk name and a
    // correct line number, "su:2:".
    writeStartupScript("print('before')\nerror('stop here')");
    varn_test::LogCapture log;
    ASSERT_TRUE(world()->initLuaEngine());
    EXPECT_TRUE(log.contains("[LUA ERROR] su:2: stop here")) << "chunk named after its file, not its first line";
}

TEST_F(HostWorld, StartupScriptGoesThroughTheLoaderHook) {
    // The file on disk cannot even be parsed, so a set `fromHook` can only come from the text the
    // hook returns.
    writeStartupScript("this is not Lua");
    std::string asked;
    varn::hostServices().loadStartupScript = [&](const std::string& path, size_t* size) {
        asked = path;
        static const char kChunk[] = "fromHook = 7";
        *size = sizeof(kChunk) - 1;
        // The hook returns a buffer made with new[]. The copy includes the closing zero, but the
        // reported size leaves it out: 12 characters of code in 13 bytes.
        auto* buffer = new unsigned char[sizeof(kChunk)];
        std::copy(kChunk, kChunk + sizeof(kChunk), buffer);
        return buffer;
    };
    ASSERT_TRUE(world()->initLuaEngine());
    EXPECT_EQ(asked, game.file("scripts/su"));
    EXPECT_EQ(readGlobal("fromHook"), 7);
}

TEST_F(HostWorld, MissingOrUnprotectedStartupScriptLeavesTheRuntimeUp) {
    // No start-up script has been written at this point, and the start still reports success.
    ASSERT_TRUE(world()->initLuaEngine());
    EXPECT_TRUE(lua()->isUp());
    lua()->executeString("alive = 3");
    EXPECT_EQ(readGlobal("alive"), 3);
    lua()->shutdown();

    // A plain text where the protected file belongs is not run.
    writeStartupScript("ranPlain = 1", /*plain=*/true);
    ASSERT_TRUE(world()->initLuaEngine());
    EXPECT_TRUE(lua()->isUp());
    // 0 is what readGlobal() gives for a global that was never set, so the plain text did not run.
    EXPECT_EQ(readGlobal("ranPlain"), 0);
}

TEST_F(HostWorld, InitRunsTheStepsInOrderAndStopsAtTheFirstFailure) {
    writeStartupScript("starts = 0\nfunction onGameStart() starts = starts + 1 end");
    std::vector<std::string> steps;
    varn::HostServices& s = varn::hostServices();
    // The three hooks only record their calls. The last one also notes whether Lua is up, which
    // places the runtime's start, a step without a recording hook here, before the game API.
    s.initAniStrings = [&] { steps.push_back("strings"); return true; };
    s.initAniManager = [&](int parser) { steps.push_back("manager " + std::to_string(parser)); return true; };
    s.initGameAPI = [&] { steps.push_back(lua()->isUp() ? "api after lua" : "api before lua"); return true; };
    ASSERT_TRUE(world()->init());
    EXPECT_EQ(steps, (std::vector<std::string>{"strings", "manager 1", "api after lua"}));
    EXPECT_EQ(readGlobal("starts"), 1);
    EXPECT_EQ(engine::Director::getInstance()->getView(), s.glView());
    lua()->shutdown();

    // A failing step: nothing after it runs, no display, no onGameStart.
    engine::Director::destroyInstance();
    s.initGameAPI = [] { return false; };
    ASSERT_FALSE(world()->init());
    // The runtime was already up when the game API step failed, so the start-up script may have
    // run, but onGameStart() was not called.
    EXPECT_EQ(readGlobal("starts"), 0);
    EXPECT_NE(engine::Director::getInstance()->getView(), s.glView());
    lua()->shutdown();

    int luaStarts = 0;
    // This failure comes before the Lua step, so the runtime must stay down. `luaStarts` counts
    // calls of the game API hook, which must not be reached either.
    s.initAniManager = [&](int) { return false; };
    s.initGameAPI = [&] { ++luaStarts; return true; };
    ASSERT_FALSE(world()->init());
    EXPECT_FALSE(lua()->isUp());
    EXPECT_EQ(luaStarts, 0);
}

TEST_F(HostWorld, StartRefusedWhenTheStringPoolIsNotFresh) {
    // One pooled string is enough to make the start refuse. Free() empties the pool, after which
    // the same call succeeds.
    an::xaniStrs::Get("already pooled");
    EXPECT_FALSE(world()->init());
    EXPECT_FALSE(lua()->isUp());
    an::xaniStrs::Free();
    EXPECT_TRUE(world()->init());
    // HostFixture::TearDown stops the runtime but does not name the animation singletons, so the
    // test shuts the whole world down itself.
    world()->shutdown();
}

TEST_F(HostWorld, DesignResolutionFollowsTheScreenWidth) {
    struct Screen {
        float w, h;
        const char* expected;
    };
    // The width is fixed at 1136 and the height follows the screen's shape, rounded up: 1280x800
    // gives 1136 * 800 / 1280 = 710 exactly, while 960x640 gives 757.33 and so 758.
    const Screen screens[] = {
        {1920, 1080, "DesignResolution 1136x639"}, {2560, 1440, "DesignResolution 1136x639"},
        {1280, 800, "DesignResolution 1136x710"},  {960, 640, "DesignResolution 1136x758"},
        {1136, 640, "DesignResolution 1136x640"},
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.expected);
        // A new view for each screen, handed out through the glView hook so that initDisplay()
        // works on the frame size set here.
        engine::View* view = engine::View::create();
        varn::hostServices().glView = [view] { return view; };
        view->setFrameSize(screen.w, screen.h);
        varn_test::LogCapture log;
        world()->initDisplay();
        EXPECT_TRUE(log.contains(screen.expected));
        EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::FixedWidth);
        EXPECT_FLOAT_EQ(view->getScaleX(), screen.w / 1136);
        EXPECT_FALSE(engine::Director::getInstance()->isDisplayStats());
        // The director goes before the test gives up its reference to the view, and the next
        // screen then starts with a new director.
        engine::Director::destroyInstance();
        view->release();
    }
}

TEST_F(HostWorld, SecondRendererInitRestoresGLInsteadOfRestarting) {
    writeStartupScript("starts = 0\nfunction onGameStart() starts = starts + 1 end");
    int restores = 0;
    varn::hostServices().restoreGLContext = [&] { ++restores; };

    varn::rendererInit(1920, 1080);
    EXPECT_EQ(readGlobal("starts"), 1);
    EXPECT_EQ(varn::hostServices().glView()->getFrameSize().width, 1920);
    EXPECT_EQ(restores, 0);

    // A different size on purpose: the frame width staying at 1920 shows that the second call
    // restores the context and leaves the display set-up alone.
    varn::rendererInit(1280, 720);
    EXPECT_EQ(readGlobal("starts"), 1) << "the game is not started again";
    EXPECT_EQ(restores, 1);
    EXPECT_EQ(varn::hostServices().glView()->getFrameSize().width, 1920) << "nothing else is done";
}

TEST_F(HostWorld, RecreatedGLContextOnARealSurface) {
    std::string error;
    engine::GLView* view = engine::GLView::createHeadless(64, 32, &error);
    // A machine that cannot make a GL context skips the test; this happens before any hook refers
    // to the view.
    if (!view) GTEST_SKIP() << "no headless GL: " << error;
    varn::hostServices().glView = [view] { return view; };
    writeStartupScript("starts = 0\nfunction onGameStart() starts = starts + 1 end");
    int posted = 0;
    // Only the address of this variable matters: it identifies the observer when it is added and
    // when it is removed.
    int observer = 0;
    // A post without an object adds 1 and one with an object adds 100, so a total of 1 means
    // exactly one post, and that without an object.
    engine::NotificationCenter::instance().addObserver(&observer, "event_come_to_foreground",
                                                      [&](engine::Ref* object) { posted += object ? 100 : 1; });

    varn::rendererInit(64, 32);
    ASSERT_EQ(engine::Director::getInstance()->getView(), view);
    // The context is replaced between the two calls, as when the platform loses the surface. The
    // restoreGLContext hook is left at its default here, so the real restore runs.
    ASSERT_TRUE(view->recreateContext(&error)) << error;
    varn::rendererInit(64, 32);

    EXPECT_EQ(posted, 1) << "posted once, with no object";
    EXPECT_EQ(readGlobal("starts"), 1);
    // The callback refers to the local `posted`, so it has to be gone before the test returns.
    engine::NotificationCenter::instance().removeAllObservers(&observer);
    engine::Director::destroyInstance();
    view->release();
}

TEST_F(HostWorld, LifeCycleGlobals) {
    // Each entry point adds one letter, which checks both the order and the number of calls. The
    // comparison is made in Lua because only integers can be read back.
    writeStartupScript(
        "log = ''\n"
        "function onGameStart() log = log .. 's' end\n"
        "function onGamePause() log = log .. 'p' end\n"
        "function onGameResume() log = log .. 'r' end\n"
        "function logIs(text) return log == text end");
    ASSERT_TRUE(world()->init());
    world()->pause();
    world()->resume();
    world()->pause();
    lua()->executeString("result = logIs('sprp') and 1 or 0");
    EXPECT_EQ(readGlobal("result"), 1);

    // Scripts that define none of them: nothing is called, nothing breaks.
    lua()->executeString("onGamePause = nil; onGameResume = 5");
    world()->pause();
    world()->resume();
    EXPECT_TRUE(lua()->isUp());
}

TEST_F(HostWorld, ReloadFromInsideLuaWaitsForTheNextTick) {
    // requestReload() asks for the reload while it is itself running on the Lua state. Closing
    // that state at once would pull it from under the running function, so the line after the
    // request and the return value of 42 must still come through.
    writeStartupScript(
        "generation = (generation or 0) + 1\n"
        "starts = 0\n"
        "function onGameStart() starts = starts + 1 end\n"
        "function requestReload()\n"
        "  World:getInstance():reloadScriptSystem()\n"
        "  afterRequest = 1\n"
        "  return 42\n"
        "end");
    ASSERT_TRUE(world()->init());
    // Set from outside the start-up script, so running that script again on the old state would
    // leave it at 5; only a new state loses it.
    lua()->executeString("marker = 5");
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    // Leaves one script entry in the scheduler so that the reload has something to clear.
    const int scriptEntry = scheduler->scheduleScriptFunc(1, 0, false);
    (void)scriptEntry;

    EXPECT_EQ(lua()->executeGlobalFunction("requestReload"), 42) << "the call returns first";
    EXPECT_EQ(readGlobal("afterRequest"), 1);
    EXPECT_EQ(readGlobal("marker"), 5) << "the state is still the old one";

    // The waiting reload happens within this tick. On the old state `generation` would now count
    // up to 2; a value of 1 together with the lost marker means that the script ran once on a new
    // state.
    scheduler->tick(1.0f / 60);
    EXPECT_EQ(readGlobal("marker"), 0) << "a new state";
    EXPECT_EQ(readGlobal("generation"), 1) << "su ran on the new state";
    EXPECT_EQ(readGlobal("starts"), 1) << "onGameStart on the new state";
    EXPECT_EQ(scheduler->scriptEntryCount(), 0u) << "script entries of the old state are gone";

    // Once only: the next ticks leave the state alone.
    lua()->executeString("marker = 6");
    // If the reload request were still pending, this tick would replace the state again and the
    // marker would read 0.
    scheduler->tick(1.0f / 60);
    EXPECT_EQ(readGlobal("marker"), 6);
}

TEST_F(HostWorld, ShutdownStopsTheRuntimeAndTheAnimationSingletons) {
    ASSERT_TRUE(world()->init());
    // Peek() can answer null, which lets the test see whether a singleton exists both before and
    // after the shutdown.
    ASSERT_NE(varn::Singleton<an::xaniManager>::Peek(), nullptr);
    ASSERT_NE(varn::Singleton<an::xaniStrs>::Peek(), nullptr);
    // Something has to be in the pool before the shutdown; otherwise the later Init() would prove
    // nothing about the pool having been emptied.
    an::xaniStrs::Get("pooled text");
    world()->shutdown();
    EXPECT_FALSE(lua()->isUp());
    EXPECT_EQ(varn::Singleton<an::xaniManager>::Peek(), nullptr);
    EXPECT_EQ(varn::Singleton<an::xaniStrs>::Peek(), nullptr);
    EXPECT_TRUE(an::xaniStrs::Init()) << "the pool is back in its initial state";
    EXPECT_EQ(varn::World::mInstance, world()) << "the World object stays";

    // Asking for the end works with the runtime already down, and it only marks the director: the
    // test can still query it afterwards.
    world()->endToLua();
    EXPECT_TRUE(engine::Director::getInstance()->isEndRequested());
}

}  // namespace
