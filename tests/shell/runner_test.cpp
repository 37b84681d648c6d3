// varn-run's life cycle as a headless run sees it: scripted focus, minimise,
// pause and resume reaching "onGamePause"/"onGameResume" once each, the back
// and menu keys and touches reaching a script layer, a bad events file
// refused with its line, and the watch mode reloading the scripts on every
// save, an error included.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Settings.h"
#include "pack/AFile.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"

namespace {

// Prints what reaches the scripts, one line each.
const char* const kStartupScript = R"(
local mod = require "mod"
function onGameStart()
    print("start " .. mod.version)
    local scene = Scene:create()
    local layer = Layer:create()
    layer:setKeypadEnabled(true)
    layer:registerScriptKeypadHandler(function(key) print("key " .. key) end)
    layer:setTouchEnabled(true)
    layer:registerScriptTouchHandler(function(event, x, y, id)
        print(string.format("touch %s %d %d,%d", event, id, x, y))
        return true
    end)
    scene:addChild(layer)
    Director:getInstance():runWithScene(scene)
end
function onGamePause() print("pause at " .. Director:getInstance():getTotalFrames()) end
function onGameResume() print("resume at " .. Director:getInstance():getTotalFrames()) end
)";

// A game folder with an encrypted start-up script and a plain module beside it. The script prints
// the module's version in its "start" line, so a test can replace mod.lua and see from the output
// which version is running.
class RunnerLifeCycle : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings must be loaded before the key is asked for.
        varn_test::loadDevSettings();
        const std::vector<unsigned char> key = engine::Settings::instance().getBytes("key_afile");
        // EncryptBuffer gets the key as a bare pointer without a length, so the length is checked
        // before the call. Tests that wrap another script later fetch the key again and rely on
        // this check.
        ASSERT_EQ(key.size(), 8u);
        std::vector<unsigned char> wrapped;
        ASSERT_TRUE(AFile::EncryptBuffer(reinterpret_cast<const unsigned char*>(kStartupScript),
                                         std::char_traits<char>::length(kStartupScript), key.data(), wrapped));
        game.write("game/scripts/su", std::string(wrapped.begin(), wrapped.end()));
        // Version 1 is what each test first sees as "start 1".
        game.write("game/scripts/mod.lua", "return { version = 1 }\n");
        game.write("game/assets/version",
                   "<?xml version=\"1.0\"?>\n<conf platform=\"desktop\" pub=\"1\" major=\"1\" minor=\"0\" tiny=\"0\"/>\n");
    }

    std::string gameDir() const { return game.file("game"); }
    // The writable folder inside the game folder: the watch mode must not
    // count what the game writes there.
    std::string arguments() const { return gameDir() + " --headless --size 1136x640 --writable " + game.file("game/w"); }

    varn_test::ScratchDir game;
};

struct RunResult {
    // Stays -1 when the runner could not be started, a value that no test expects.
    int exitCode = -1;
    std::string output;
};

// Blocks until the runner has ended, so it suits only runs that end by themselves; the watch tests
// use RunningRunner instead. Standard error is joined to standard output, so messages and script
// prints arrive in one string.
RunResult runRunner(const std::string& arguments) {
    RunResult r;
    FILE* pipe = popen((varn_test::targetCommand(VARN_RUNNER) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) r.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The lines the test game printed (start, pause, resume, key, touch).
std::vector<std::string> gameLines(const std::string& output) {
    std::vector<std::string> out;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        // None of these prefixes begins another, so a line is added at most once and the result
        // keeps the order of the output.
        for (const char* prefix : {"start ", "pause", "resume", "key ", "touch "})
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
}

// Traces the background state through overlapping causes. Focus is lost at frame 2 and the window
// minimised at 3, which gives one pause; focus returns at 4, but only the restore at 5 brings the
// resume. The second resume at 12 finds the game running and prints nothing.
TEST_F(RunnerLifeCycle, ScriptedEventsReachTheGame) {
    game.write("events",
               "# frame event\n"
               "2 focus-lost\n"
               "3 minimize      # still in the background: no second pause\n"
               "4 focus-gained  # still minimised\n"
               "5 restore\n"
               "6 back\n"
               "6 menu\n"
               "7 touch-began 3 100 40\n"
               "8 touch-moved 3 110 50\n"
               "9 touch-began 4 500 600\n"
               "10 pause\n"
               "11 resume\n"
               "12 resume\n"
               "13 quit\n"
               "14 back\n");
    // The quit at frame 13 comes before both the back key at 14 and the limit of 20 frames, so a
    // third key line would mean that the run went on after it.
    const RunResult r = runRunner(arguments() + " --frames 20 --events " + game.file("events"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The events file counts y from the top and the script from the bottom of the 640 high window:
    // 40 becomes 600 and 600 becomes 40. The pause at frame 10 first cancels both open touches at
    // their last positions, so touch 3 ends at 110,590, where it was moved, not where it began.
    EXPECT_EQ(gameLines(r.output),
              (std::vector<std::string>{"start 1", "pause at 2", "resume at 5", "key backClicked", "key menuClicked",
                                        "touch began 3 100,600", "touch moved 3 110,590",
                                        "touch began 4 500,40", "touch cancelled 3 110,590",
                                        "touch cancelled 4 500,40", "pause at 10", "resume at 11"}))
        << r.output;
}

TEST_F(RunnerLifeCycle, EventsPastTheLastFrameAreReported) {
    game.write("events", "1 back\n30 menu\n");
    const RunResult r = runRunner(arguments() + " --frames 5 --events " + game.file("events"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(gameLines(r.output), (std::vector<std::string>{"start 1", "key backClicked"}));
    EXPECT_NE(r.output.find(game.file("events") + ":2: frame 30 is past the last frame (4)"), std::string::npos)
        << r.output;
}

TEST_F(RunnerLifeCycle, BadEventsFilesAreRefusedWithTheirLine) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"1 back\n\n3 jump\n", ":3: unknown event \"jump\""},
        {"x back\n", ":1: the frame must be a number from 0, got \"x\""},
        {"-1 back\n", ":1: the frame must be a number from 0, got \"-1\""},
        {"4\n", ":1: no event after the frame"},
        {"4 touch-began 1 2\n", ":1: touch-began wants ID X Y"},
        {"4 back now\n", ":1: unexpected \"now\" after back"},
        {"4 text\n", ":1: text wants the text to type"},
    };
    int checked = 0;
    for (const Case& c : cases) {
        game.write("events", c.file);
        const RunResult r = runRunner(arguments() + " --frames 5 --events " + game.file("events"));
        EXPECT_EQ(r.exitCode, 2) << c.file;
        EXPECT_NE(r.output.find(game.file("events") + c.message), std::string::npos) << r.output;
        // The whole file is checked before the start: the first case opens with a valid event, and
        // still not even the "start" line appears.
        EXPECT_EQ(gameLines(r.output), std::vector<std::string>()) << "the game does not start";
        ++checked;
    }
    // Goes up with each case added to the table.
    EXPECT_EQ(checked, 7);
    // A file that cannot be opened has no line to name, so the message follows the path directly.
    const RunResult missing = runRunner(arguments() + " --events " + game.file("none"));
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.output.find(game.file("none") + ": cannot open the events file"), std::string::npos);
}

// Needs no game folder or key, so it does without the fixture. Google Test does not let TEST and
// TEST_F share a suite name, hence the shorter one.
TEST(Runner, HelpNamesTheLifeCycleOptions) {
    const RunResult r = runRunner("--help");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* option : {"--events FILE", "--watch", "focus-lost", "touch-began|moved|ended|cancelled ID X Y"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option << " in " << r.output;
}

// varn-run in the background, its output read line by line.
class RunningRunner {
public:
    // Starts the runner through a pipe and a fork. If either fails, pid_ stays at or becomes -1,
    // and a wait for a line then ends with false.
    explicit RunningRunner(const std::string& arguments) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Both streams go into the one pipe, so that errors and script prints are read in the
            // order they were written to it.
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[0]);
            close(fds[1]);
            // The shell's exec replaces the shell with the command, so pid_ is the command's own
            // process and the kill in the destructor does not stop at a shell in between.
            execl("/bin/sh", "sh", "-c", ("exec " + varn_test::targetCommand(VARN_RUNNER) + " " + arguments).c_str(),
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. Plain exit would run the exit handlers and flush the
            // buffers copied from the test process.
            _exit(127);
        }
        // While the parent held the writing end too, read would not report the end of the output
        // after the runner is gone.
        close(fds[1]);
        fd_ = fds[0];
    }
    ~RunningRunner() {
        // A watch run has no last frame, so it is killed here. The test for a positive pid matters
        // because kill with -1 would signal every process it may; waitpid then collects the ended
        // child.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    // Reads until a line containing `text` arrives (true) or 20 s pass; the
    // lines read on the way are kept in seen().
    bool waitForLine(const std::string& text) {
        // One deadline for the whole call, so a runner that keeps printing other lines does not
        // extend the wait between reads.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // Lines already buffered are used up before the pipe is read again. A line that was
            // looked at is gone for later calls, so tests must wait for lines in the order they
            // are printed, and a repeated text matches only a new line.
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                const std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                seen_ += line + "\n";
                if (line.find(text) != std::string::npos) return true;
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Also ends the wait when the pipe was never opened.
            if (left.count() <= 0 || fd_ < 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[4096];
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) return false;  // the runner ended
            // A read can end in the middle of a line; the rest stays in pending_ until its line
            // break arrives.
            pending_.append(buffer, static_cast<size_t>(n));
        }
    }
    const std::string& seen() const { return seen_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    // pending_ is text not yet examined; seen_ holds the complete lines already examined, the
    // matching ones included, for checks and failure messages.
    std::string pending_, seen_;
};

TEST_F(RunnerLifeCycle, WatchModeReloadsOnEverySaveAndSurvivesAnError) {
    RunningRunner runner("--watch " + arguments() + " --fixed-dt 0.01");
    ASSERT_TRUE(runner.waitForLine("start 1")) << runner.seen();

    // What the game writes in its writable folder does not count.
    game.write("game/w/note.txt", "not a script");
    // The note was written just before, so the first "changed" line must already name mod.lua for
    // the check below to hold.
    game.write("game/scripts/mod.lua", "return { version = 2 }\n");
    ASSERT_TRUE(runner.waitForLine("changed: reloading")) << runner.seen();
    EXPECT_NE(runner.seen().find("varn-run: scripts/mod.lua changed"), std::string::npos) << runner.seen();
    ASSERT_TRUE(runner.waitForLine("start 2")) << runner.seen();
    ASSERT_TRUE(runner.waitForLine("varn-run: scripts reloaded")) << runner.seen();

    game.write("game/scripts/mod.lua", "return { version =\n");
    ASSERT_TRUE(runner.waitForLine("script error during the reload")) << runner.seen();
    // The wait before used up its own line, so the position is expected on a later one.
    ASSERT_TRUE(runner.waitForLine("mod.lua:2:")) << "the file and line are named: " << runner.seen();

    // The failed reload must leave the watch running, or this save would go unnoticed.
    game.write("game/scripts/mod.lua", "return { version = 3 }\n");
    ASSERT_TRUE(runner.waitForLine("start 3")) << "the next save reloads again: " << runner.seen();

}

TEST_F(RunnerLifeCycle, WatchModeNamesTheStartupScriptInItsErrors) {
    RunningRunner runner("--watch " + arguments() + " --fixed-dt 0.01");
    // Waiting for the first start makes sure that the game has run the good script before it is
    // replaced.
    ASSERT_TRUE(runner.waitForLine("start 1")) << runner.seen();
    // A start-up script that fails in its third line.
    const std::string broken = "local a = 1\nlocal b = 2\nerror('broken start')\n";
    const std::vector<unsigned char> key = engine::Settings::instance().getBytes("key_afile");
    std::vector<unsigned char> wrapped;
    ASSERT_TRUE(AFile::EncryptBuffer(reinterpret_cast<const unsigned char*>(broken.data()), broken.size(), key.data(),
                                     wrapped));
    game.write("game/scripts/su", std::string(wrapped.begin(), wrapped.end()));
    // One line has to hold the heading, the script's name and the message, since a wait compares a
    // single line at a time.
    ASSERT_TRUE(runner.waitForLine("script error during the reload: su:3: broken start")) << runner.seen();
}

// Behind the error screen a save reloads as R does: the screen goes, and
// the next error shows it again.
TEST_F(RunnerLifeCycle, WatchModeBehindTheErrorScreenReloadsAsRDoes) {
    RunningRunner runner("--watch --error-screen " + arguments() + " --fixed-dt 0.01");
    ASSERT_TRUE(runner.waitForLine("start 1")) << runner.seen();
    // The module itself loads, but its version is nil, and joining nil to "start " raises the
    // error.
    game.write("game/scripts/mod.lua", "return {}\n");  // onGameStart fails on mod.version
    ASSERT_TRUE(runner.waitForLine("a Lua error stopped the game")) << runner.seen();
    game.write("game/scripts/mod.lua", "return { version = 2 }\n");
    ASSERT_TRUE(runner.waitForLine("start 2")) << runner.seen();
    game.write("game/scripts/mod.lua", "return {}\n");
    // The earlier report was used up by the first wait, so only a second report can match here.
    ASSERT_TRUE(runner.waitForLine("a Lua error stopped the game")) << "the screen was dismissed: " << runner.seen();
}

// A game that leaves with network work in flight: a WebSocket used once
// (over TLS too), an HTTP request and a push request the server holds. The
// run ends cleanly: exit code 0, and nothing from the sanitizers of a
// sanitized build (a leak, a use after free) in its output.
TEST_F(RunnerLifeCycle, AGameThatLeavesWithNetworkWorkInFlightExitsCleanly) {
    // Both servers are locals of the test and outlive the run, so the held requests are still open
    // when the game leaves.
    varn_test::LocalHttpServer http;
    varn_test::LocalWebSocketServer sockets;
    // The raw string is closed and reopened around each address. The script's echoes is a global
    // that both message handlers count up, so the game leaves at the second echo, whichever socket
    // answers first.
    const std::string script = R"(
local function open(url)
    local ws = WebSocket:create(url)
    ws:registerScriptHandler(function() ws:sendString("hi") end, WebSocket.kHandlerOpen)
    ws:registerScriptHandler(function(data)
        print("echo " .. data)
        echoes = echoes + 1
        if echoes == 2 then Director:getInstance():endToLua() end
    end, WebSocket.kHandlerMessage)
    return ws
end
function onGameStart()
    echoes = 0
    plain = open(")" + sockets.url("/echo") + R"(")
    secure = open(")" + sockets.tlsUrl("/echo") + R"(")
    local api = GameAPI:Get()
    api:scriptHttpRequest("held", ")" + http.url("/hold") + R"(", function() end)
    api:scriptPushHttpRequest("push", ")" + http.url("/hold") + R"(", function() end)
    Director:getInstance():runWithScene(Scene:create())
end
)";
    const std::vector<unsigned char> key = engine::Settings::instance().getBytes("key_afile");
    std::vector<unsigned char> wrapped;
    ASSERT_TRUE(AFile::EncryptBuffer(reinterpret_cast<const unsigned char*>(script.data()), script.size(), key.data(),
                                     wrapped));
    game.write("game/scripts/su", std::string(wrapped.begin(), wrapped.end()));
    // Set before the run because the child process inherits the environment. It names the test
    // server's certificate file, for the TLS socket.
    setenv("VARN_SET", ("websocket_ca_file=" + sockets.certificateFile()).c_str(), 1);
    // Headless frames go flat out; the bound only stops a run whose echoes never come.
    const RunResult r = runRunner(arguments() + " --frames 1000000");
    // Removed before the checks, so that later tests in this process do not inherit it.
    unsetenv("VARN_SET");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    size_t echoes = 0;
    for (size_t at = r.output.find("echo hi"); at != std::string::npos; at = r.output.find("echo hi", at + 1)) ++echoes;
    // One echo for the plain socket and one for the TLS one. This also catches a run that ended at
    // the frame limit instead of through the script.
    EXPECT_EQ(echoes, 2u) << r.output;
    // The reports of the address and leak sanitizers carry this word in their names.
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
}

}  // namespace
