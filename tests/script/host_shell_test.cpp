// The shell's entries into the running game: the life-cycle order (pause
// and resume reach the scripts once each and stop the frame loop and the
// sound), touches and keys reaching script layers, keyboard text, and every
// entry doing nothing before the launch has finished and after shutdown.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/platform/TextInput.h"
#include "host/RendererInit.h"
#include "host/ShellEntries.h"
#include "host_fixture.h"

namespace {

// Records every call of the life-cycle globals, the game's frames and what
// its layer hears of touches and keys.
const char* const kGame = R"(
log = ''
function onGameStart()
    log = log .. 's'
    local scene = Scene:create()
    local layer = Layer:create()
    layer:setTouchEnabled(true)
    layer:registerScriptTouchHandler(function(event, x, y, id)
        log = log .. string.format('[%s %d %d,%d]', event, id, x, y)
        return true
    end)
    layer:setKeypadEnabled(true)
    layer:registerScriptKeypadHandler(function(key) log = log .. '[' .. key .. ']' end)
    scene:addChild(layer)
    Director:getInstance():runWithScene(scene)
end
function onGamePause() log = log .. 'p' end
function onGameResume() log = log .. 'r' end
function logText() return log end
)";

// SetUp starts no game: it puts kGame in place as the startup script and hooks the sound service,
// so a test can also act before launch(). Two traces can then be compared, what the scripts heard
// through log() and what the sound service was told in audio.
class HostShell : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        writeStartupScript(kGame);
        varn::hostServices().setAudioPaused = [this](bool paused) { audio += paused ? "P" : "R"; };
    }

    // rendererInit runs the whole start-up before it returns, so isRunning() can be checked at
    // once. A test that expects the start to fail calls rendererInit itself.
    void launch() {
        varn::rendererInit(1136, 640);  // design size = frame size: world x = frame x, world y = 640 - frame y
        ASSERT_TRUE(varn::shell::isRunning());
    }

    std::string log() {
        lua()->executeString("__shell_log = logText()");
        lua_State* L = lua()->getState();
        if (!L) return "<no state>";
        lua_getglobal(L, "__shell_log");
        std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<none>";
        lua_pop(L, 1);
        return out;
    }

    std::string audio;
};

// log is compared with the complete script log, so its text includes the leading "s". audio covers
// the calls alone, as it is cleared after the launch. For "ppr" the second pause adds nothing,
// which leaves "spr" and "PR".
struct LifeCycleCase {
    const char* name;
    const char* calls;  // p = pause, r = resume
    const char* log;    // what the scripts heard after "s" (the start)
    const char* audio;  // P = sound paused, R = sound resumed
    bool pausedAfter;
};

TEST_F(HostShell, LifeCycleOrder) {
    const LifeCycleCase cases[] = {
        {"pause", "p", "sp", "P", true},
        {"pause then resume", "pr", "spr", "PR", false},
        {"pause twice", "pp", "sp", "P", true},
        {"pause twice then resume", "ppr", "spr", "PR", false},
        {"resume without pause", "r", "s", "", false},
        {"resume twice", "prr", "spr", "PR", false},
        {"two pairs", "prpr", "sprpr", "PRPR", false},
    };
    int checked = 0;
    for (const LifeCycleCase& c : cases) {
        SCOPED_TRACE(c.name);
        launch();
        audio.clear();
        for (const char* call = c.calls; *call; ++call) *call == 'p' ? varn::shell::pause() : varn::shell::resume();
        EXPECT_EQ(log(), c.log);
        EXPECT_EQ(audio, c.audio);
        EXPECT_EQ(varn::shell::isPaused(), c.pausedAfter);
        EXPECT_EQ(engine::Director::getInstance()->isPaused(), c.pausedAfter) << "the frame loop follows";
        // The next case needs a fresh start: a second rendererInit on a running game does not call
        // onGameStart again, and the log would lack its "s".
        lua()->shutdown();
        engine::Director::destroyInstance();
        ++checked;
    }
    // Catches a loop that ended early; the number has to follow the table when a case is added.
    EXPECT_EQ(checked, 7);
}

TEST_F(HostShell, PausedGameDrawsWithoutTicking) {
    launch();
    lua()->executeString("ticks = 0; Director:getInstance():getScheduler():scheduleScriptFunc(function() ticks = ticks + 1 end, 0, false)");
    engine::Director* director = engine::Director::getInstance();
    // A fixed step makes the frames independent of how fast the test runs.
    director->setFixedDeltaTime(1.0f / 60);
    varn::shell::drawFrame();
    EXPECT_EQ(readGlobal("ticks"), 1);
    varn::shell::pause();
    varn::shell::drawFrame();
    varn::shell::drawFrame();
    EXPECT_EQ(readGlobal("ticks"), 1) << "no tick while in the background";
    // One running frame and two paused ones make 3 frames, but still 1 tick.
    EXPECT_EQ(director->getTotalFrames(), 3u) << "frames are still drawn";
    varn::shell::resume();
    varn::shell::drawFrame();
    // The two frames drawn while paused are not made up for: the count goes from 1 to 2, not to 4.
    EXPECT_EQ(readGlobal("ticks"), 2);
}

TEST_F(HostShell, ScriptPausedDirectorStaysPausedAfterResume) {
    launch();
    // With the director already paused, the shell's pause and resume still reach the scripts, but
    // the resume must not undo a pause that the shell did not cause.
    engine::Director::getInstance()->pause();  // the game paused itself
    varn::shell::pause();
    varn::shell::resume();
    EXPECT_EQ(log(), "spr");
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());
}

TEST_F(HostShell, PauseDuringStartUpIsIgnored) {
    // A pause that arrives while World::init runs (here from its script HTTP
    // step, after the scripts are up) has nothing to pause yet.
    varn::hostServices().initGameAPI = [] {
        // This hook runs inside rendererInit, so the shell is not running yet and both calls must
        // return without effect. The frame count of 0 below covers drawFrame.
        varn::shell::pause();
        varn::shell::drawFrame();
        return true;
    };
    launch();
    EXPECT_EQ(log(), "s");
    EXPECT_FALSE(varn::shell::isPaused());
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), 0u);
    // The early pause was not remembered for later either, so there is nothing to resume.
    varn::shell::resume();
    EXPECT_EQ(log(), "s") << "no resume without its pause";
}

TEST_F(HostShell, TouchesWithSeveralPointersReachTheScriptLayer) {
    launch();
    varn::shell::touchesBegan(0, 100, 40);
    varn::shell::touchesBegan(3, 500, 600);
    const int ids[] = {0, 3};
    const float xs[] = {110, 520};
    const float ys[] = {50, 590};
    // One call carries two pointers in parallel arrays and the scripts hear one event per pointer,
    // in array order. Height is flipped on the way: frame (110, 50) becomes (110, 590) because 640
    // - 50 = 590.
    varn::shell::touchesMoved(ids, xs, ys, 2);
    varn::shell::touchesEnded(0, 120, 60);
    const int cancelled[] = {3};
    // Passes the second element of each array as an array of one, which is the last position of
    // pointer 3.
    varn::shell::touchesCancelled(cancelled, &xs[1], &ys[1], 1);
    EXPECT_EQ(log(),
              "s[began 0 100,600][began 3 500,40][moved 0 110,590][moved 3 520,50]"
              "[ended 0 120,580][cancelled 3 520,50]");
    EXPECT_EQ(engine::Director::getInstance()->getTouchDispatcher().activeTouches(), 0u);

    // Going to the background cancels what is still down.
    varn::shell::touchesBegan(7, 10, 630);
    // The cancellation comes before onGamePause, at the last known place: 640 - 630 = 10.
    varn::shell::pause();
    const std::string tail = "[began 7 10,10][cancelled 7 10,10]p";
    const std::string all = log();
    // Without this check a short log would make the unsigned subtraction below wrap round, and
    // substr would throw.
    ASSERT_GE(all.size(), tail.size());
    EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

TEST_F(HostShell, BackAndMenuKeysReachKeypadLayers) {
    launch();
    // The result tells the platform whether the game took the key; true means it did.
    EXPECT_TRUE(varn::shell::keyDown(varn::shell::kKeyCodeBack));
    EXPECT_TRUE(varn::shell::keyDown(varn::shell::kKeyCodeMenu));
    EXPECT_FALSE(varn::shell::keyDown(66)) << "other keys are the platform's";
    EXPECT_EQ(log(), "s[backClicked][menuClicked]");
    // The layer is the scene's only child in kGame, and Lua counts from 1.
    lua()->executeString("Director:getInstance():getRunningScene():getChildren()[1]:setKeypadEnabled(false)");
    varn::shell::keyDown(varn::shell::kKeyCodeBack);
    EXPECT_EQ(log(), "s[backClicked][menuClicked]") << "a layer without the keypad hears nothing";
}

TEST_F(HostShell, SurfaceSizeChangeResizesTheView) {
    launch();
    engine::View* view = engine::Director::getInstance()->getView();
    // Twice the launch size in both directions, so the design height stays 1280 * 1136 / 2272 =
    // 640.
    varn::shell::surfaceChanged(2272, 1280);
    EXPECT_EQ(view->getFrameSize().width, 2272);
    EXPECT_EQ(view->getDesignResolutionSize().height, 640) << "the design mapping follows";
    varn::shell::surfaceChanged(0, 100);
    EXPECT_EQ(view->getFrameSize().width, 2272) << "an empty surface is ignored";
}

// Writes the callbacks into one string, so a single comparison checks both their content and their
// order.
class RecordingField : public engine::TextInputReceiver {
public:
    void insertText(const std::string& utf8) override { text += utf8; }
    void deleteBackward() override { text += "<del>"; }
    void returnPressed() override { text += "<ret>"; }
    void keyboardClosed() override { text += "<closed>"; }
    std::string text;
};

TEST_F(HostShell, KeyboardTextReachesTheFieldWithFocus) {
    RecordingField field;
    // The field has the focus before the launch, so its silence can only come from the shell not
    // running yet.
    engine::textinput::attach(&field);
    varn::shell::insertText("x", 1);
    EXPECT_EQ(field.text, "") << "nothing before the launch";
    launch();
    // The length counts bytes, not characters: the accented letter takes two in UTF-8.
    varn::shell::insertText("h\xc3\xa9", 3);
    varn::shell::deleteBackward();
    varn::shell::returnPressed();
    varn::shell::keyboardClosed();
    EXPECT_EQ(field.text, "h\xc3\xa9<del><ret><closed>");
    // Closing the keyboard also detaches the receiver, which matters because field is a local of
    // this test.
    EXPECT_EQ(engine::textinput::receiver(), nullptr);
}

// Every entry, in one list, for the calls that must do nothing.
void callEveryEntry() {
    const int id = 1;
    const float x = 5, y = 5;
    varn::shell::drawFrame();
    varn::shell::surfaceChanged(640, 480);
    varn::shell::touchesBegan(1, 5, 5);
    varn::shell::touchesMoved(&id, &x, &y, 1);
    varn::shell::touchesEnded(1, 5, 5);
    varn::shell::touchesCancelled(&id, &x, &y, 1);
    // A running game takes this key, so false is a real sign that the entry did nothing. The
    // effects of the other calls are for the calling test to check.
    EXPECT_FALSE(varn::shell::keyDown(varn::shell::kKeyCodeBack));
    varn::shell::pause();
    varn::shell::resume();
    varn::shell::insertText("x", 1);
    varn::shell::deleteBackward();
    varn::shell::returnPressed();
    varn::shell::keyboardClosed();
}

TEST_F(HostShell, EntriesBeforeTheLaunchDoNothing) {
    callEveryEntry();
    EXPECT_FALSE(lua()->isUp());
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), 0u);
    EXPECT_EQ(audio, "");
}

TEST_F(HostShell, EntriesAfterShutdownDoNothing) {
    launch();
    // Left without a resume on purpose, so that the resume in callEveryEntry() meets an unfinished
    // pause.
    varn::shell::pause();
    world()->shutdown();
    // Drops the "P" of that pause; what is recorded from here on comes from the calls after the
    // shutdown.
    audio.clear();
    callEveryEntry();
    EXPECT_FALSE(varn::shell::isRunning());
    EXPECT_FALSE(lua()->isUp());
    EXPECT_EQ(audio, "") << "a pause left from before the shutdown is not resumed";
}

TEST_F(HostShell, EntriesAfterTheLoopEndedDoNothing) {
    launch();
    // This only requests the end. The loop stops at the next frame, while the Lua state stays up
    // and the log can still be read.
    world()->endToLua();
    varn::shell::drawFrame();  // the loop ends here
    ASSERT_TRUE(engine::Director::getInstance()->hasEnded());
    callEveryEntry();
    EXPECT_EQ(log(), "s");
}

TEST_F(HostShell, FailedLaunchLeavesTheEntriesIdle) {
    // Fails the step that comes after the scripts are up, so the runtime exists but the launch
    // never finishes.
    varn::hostServices().initGameAPI = [] { return false; };
    varn::rendererInit(1136, 640);
    EXPECT_FALSE(varn::shell::isRunning());
    callEveryEntry();
    EXPECT_EQ(engine::Director::getInstance()->getTotalFrames(), 0u);
}

}  // namespace
