// varn-run with a start-up script that does not open, and the switch that
// ends a run at the first Lua error (for CI).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ani/ToolRunner.h"
#include "support/TestSupport.h"

namespace render_test {
namespace {

using ani_test::runTool;

const char* const kRunner = "../runner/varn-run";
const char* const kPack = "varn-pack/varn-pack";
// Eight well-formed hexadecimal bytes, so the wrong-key case gets past the format check and fails
// at opening the script, not with the "not 8 hexadecimal bytes" message.
const char* const kWrongKey = "0102030405060708";

// Every test gets a fresh scratch folder holding a small game, then runs the runner on it as a
// separate process. SetUp writes no varn.conf: a test must put `conf` there itself or pass the key
// another way, otherwise the start-up script cannot be opened.
class RunnerStartup : public ::testing::Test {
protected:
    void SetUp() override {
        scratch.write("game/assets/version", "<conf platform=\"desktop\" pub=\"test\" major=\"1\"/>");
        scratch.write("good.lua", "function onGameStart() print('the game started') end\n");
        // An empty placeholder; protect() or a plain copy replaces it before the game is run.
        scratch.write("game/scripts/su", "");
        scratch.write("failing.lua", "function onGameStart() error('boom at the start') end\n");
        conf = varn_test::readFile(VARN_DEV_SETTINGS);
        // A fatal failure in SetUp keeps the test body from running, so missing development
        // settings do not show up as a series of misleading exit codes.
        ASSERT_FALSE(conf.empty());
    }
    // The start-up script `lua` protected with the development key, or with
    // `key` when given.
    void protect(const std::string& lua, const std::string& key = "") {
        const std::string keyArg = key.empty() ? std::string("--settings ") + VARN_DEV_SETTINGS : "--key " + key;
        // The output exists already, from SetUp or an earlier call, hence --force. A failed ASSERT
        // returns from this helper alone, and the calling test goes on.
        ASSERT_EQ(runTool(kPack, keyArg + " --force protect " + scratch.file(lua) + " -o " + scratch.file("game/scripts/su"))
                      .status,
                  0);
    }
    // Three frames let the run end by itself. The writable folder lies in the scratch folder, away
    // from the user's own data; tests about the default folder or about a window call runTool
    // directly instead.
    ani_test::ToolRun runGame(const std::string& extra = "") {
        return runTool(kRunner, scratch.file("game") + " --headless --frames 3 --writable " + scratch.file("w") +
                                    " " + extra);
    }

    varn_test::ScratchDir scratch;
    std::string conf;
};

// Each row breaks one thing, either the script's protection or the settings, and must end with
// status 7 and its own message. The run after the loop repairs both and must succeed, which shows
// that the failures came from the rows and not from the game folder.
TEST_F(RunnerStartup, AStartUpScriptThatDoesNotOpenSaysWhyAndExitsSeven) {
    struct Case {
        const char* what;
        const char* script;  // protected with the development key unless `key`
        const char* key;
        // When true, the script is copied as it is and `key` plays no part.
        bool plain;
        // Written to the game's varn.conf; empty means that the file must not exist.
        std::string varnConf;
        // Set for the rows whose settings are missing or malformed, so that a key from the
        // caller's environment cannot stand in for them.
        bool withoutVarnSettings;
        const char* message;
    };
    // The first two rows have good settings and a script that does not fit them; the last two have
    // a properly protected script and no usable key. The malformed key is both too short, with
    // four groups, and not hexadecimal in its last one.
    const Case cases[] = {
        {"not protected", "good.lua", "", true, conf, false, "is not a protected file"},
        {"wrong key", "good.lua", kWrongKey, false, conf, false, "does not open with the key \"key_afile\" (a wrong key"},
        {"no settings", "good.lua", "", false, "", true,
         "\"key_afile\" is not set (no varn.conf in the game folder, and VARN_SETTINGS is not set)"},
        {"malformed key", "good.lua", "", false, "key_afile = 76 61 72 zz\n", true,
         "\"key_afile\" is not 8 hexadecimal bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.plain) scratch.write("game/scripts/su", varn_test::readFile(scratch.file(c.script)));
        else protect(c.script, c.key);
        if (c.varnConf.empty()) {
            // The row before left its varn.conf here; without the removal "no settings" would find
            // the key written for "wrong key".
            std::remove(scratch.file("game/varn.conf").c_str());
        } else {
            scratch.write("game/varn.conf", c.varnConf);
        }
        // Copied into a string because the pointer from getenv need not stay valid once the
        // environment is changed. An empty value is treated like an unset one.
        const std::string settings = std::getenv("VARN_SETTINGS") ? std::getenv("VARN_SETTINGS") : "";
        if (c.withoutVarnSettings) unsetenv("VARN_SETTINGS");
        ani_test::ToolRun r = runGame();
        // Put back straight after the run, so the next row and later tests in this process see the
        // environment they were started with.
        if (c.withoutVarnSettings && !settings.empty()) setenv("VARN_SETTINGS", settings.c_str(), 1);
        EXPECT_EQ(r.status, 7) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // The same game with the right key starts.
    scratch.write("game/varn.conf", conf);
    protect("good.lua");
    ani_test::ToolRun ok = runGame();
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_NE(ok.output.find("the game started"), std::string::npos) << ok.output;
}

// Three runs separate the causes: error with the switch gives 8, the same error without it gives
// 0, and the switch with a script that raises no error gives 0. So neither the switch nor the
// error alone changes the status.
TEST_F(RunnerStartup, ExitOnLuaErrorEndsTheRunWithEight) {
    scratch.write("game/varn.conf", conf);
    protect("failing.lua");
    ani_test::ToolRun strict = runGame("--exit-on-lua-error");
    EXPECT_EQ(strict.status, 8) << strict.output;
    EXPECT_NE(strict.output.find("boom at the start"), std::string::npos) << strict.output;
    EXPECT_NE(strict.output.find("a Lua error ended the run"), std::string::npos) << strict.output;
    // Without the switch the run goes on, as on a device.
    ani_test::ToolRun lenient = runGame();
    EXPECT_EQ(lenient.status, 0) << lenient.output;

    protect("good.lua");
    ani_test::ToolRun clean = runGame("--exit-on-lua-error");
    EXPECT_EQ(clean.status, 0) << clean.output;
}

// An environment variable set (or, with null, unset) for one scope.
class ScopedEnv {
public:
    // The name is kept as a pointer, so it must outlive the object; string literals do. The old
    // value is copied, since setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        // Tells a variable that was unset from one that was set to an empty string, so the
        // destructor can restore either state exactly.
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    std::string old_;
};

// Overlapping matches count, because the search resumes one character after the last hit: "aa" is
// found twice in "aaa", at 0 and at 1.
size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Here the key is right and the script opens, so the failure comes later than in the status 7
// cases: while compiling, or when looking for onGameStart. A global of that name holding 42 gives
// the same message as none at all.
TEST_F(RunnerStartup, AGameThatCannotStartExitsFiveWithTheFileAndLine) {
    scratch.write("game/varn.conf", conf);
    const struct {
        const char* what;
        const char* lua;
        const char* message;
    } cases[] = {
        {"does not compile", "local x = 1\nfunction onGameStart( print('x') end\n",
         "the start-up script does not compile: "},
        {"no onGameStart", "print('no entry point here')\n", "defines no global function onGameStart"},
        {"onGameStart not a function", "onGameStart = 42\n", "defines no global function onGameStart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scratch.write("case.lua", c.lua);
        protect("case.lua");
        ani_test::ToolRun r = runGame();
        EXPECT_EQ(r.status, 5) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        if (std::string(c.what) == "does not compile") {
            // The error must name the start-up script in the game folder, not the case.lua it was
            // made from. The line is 2 because "local x = 1" takes up the first.
            EXPECT_NE(r.output.find(scratch.file("game/scripts/su") + ":2:"), std::string::npos) << r.output;
        }
    }
}

TEST_F(RunnerStartup, OptionsSettingsAndOutputsAreRefusedOrHonouredAsDocumented) {
    protect("good.lua");
    // Kept to prove at the end that the refused screenshot did not overwrite the script.
    const std::string su = varn_test::readFile(scratch.file("game/scripts/su"));
    {
        // No varn.conf and no VARN_SETTINGS: VARN_SET alone gives the key.
        ScopedEnv noFile("VARN_SETTINGS", nullptr);
        // This has to be the key that protect() used, since no other source of settings is left in
        // this block.
        ScopedEnv set("VARN_SET", "key_afile=76 61 72 6e 2d 64 65 76");
        ani_test::ToolRun r = runGame();
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("the game started"), std::string::npos) << r.output;
        // ...and it wins over the game's varn.conf.
        scratch.write("game/varn.conf", "key_afile = 01 02 03 04 05 06 07 08\n");
        ani_test::ToolRun over = runGame();
        // Had the key in varn.conf been taken, the script would not open and the status would be
        // 7.
        EXPECT_EQ(over.status, 0) << over.output;
        std::remove(scratch.file("game/varn.conf").c_str());
    }
    // The runs below need a working key, so that a status of 2 or 4 can be put down to the options
    // or the display.
    scratch.write("game/varn.conf", conf);
    scratch.write("notes.txt", "not a picture");
    // Writing a file below it is what makes "events" a folder for the first row.
    scratch.write("events/keep", "");
    const struct {
        const char* what;
        std::string extra;
        int status;
        std::string message;
    } cases[] = {
        {"events folder", "--events " + scratch.file("events"), 2, "a folder, not an events file"},
        {"shot over the start-up script", "--screenshot " + scratch.file("game/scripts/su"), 2,
         "lies inside the input folder"},
        {"shot into the writable folder", "--screenshot " + scratch.file("w/Patch/shot.png"), 2,
         "lies inside the input folder"},
        {"shot over a file that is no picture", "--screenshot " + scratch.file("notes.txt"), 2,
         "exists already (pass --force to replace it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ani_test::ToolRun r = runGame(c.extra);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    // A refusal must come before anything is written, so the exit status alone is not enough: both
    // existing targets must be unchanged, and the Patch folder must not even have been created.
    EXPECT_EQ(varn_test::readFile(scratch.file("game/scripts/su")), su);
    EXPECT_EQ(varn_test::readFile(scratch.file("notes.txt")), "not a picture");
    EXPECT_NE(::access(scratch.file("w/Patch").c_str(), F_OK), 0) << "nothing written into the writable folder";

    // A window with nothing to show it on: exit 4 and the way out.
    {
        // With a display variable left set, SDL could open a real window, and a named driver could
        // take the place of both. The command is spelled out because runGame() would add
        // --headless.
        ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr), driver("SDL_VIDEODRIVER", nullptr);
        ani_test::ToolRun r = runTool(kRunner, scratch.file("game") + " --frames 3 --writable " + scratch.file("w"));
        EXPECT_EQ(r.status, 4) << r.output;
        EXPECT_NE(r.output.find("run with --headless"), std::string::npos) << r.output;
    }
    {
        // The offscreen driver can start without a display but shows nothing, so the runner must
        // refuse it with the same status and name the variable to blame.
        ScopedEnv driver("SDL_VIDEODRIVER", "offscreen");
        ani_test::ToolRun r = runTool(kRunner, scratch.file("game") + " --frames 3 --writable " + scratch.file("w"));
        EXPECT_EQ(r.status, 4) << r.output;
        EXPECT_NE(r.output.find("SDL_VIDEODRIVER=offscreen shows no window"), std::string::npos) << r.output;
    }
}

TEST_F(RunnerStartup, AHealthyRunIsQuietAndEachGameHasItsOwnWritableFolder) {
    scratch.write("game/varn.conf", conf);
    protect("good.lua");
    scratch.write("other/assets/version", "<conf platform=\"desktop\" pub=\"test\" major=\"1\"/>");
    scratch.write("other/varn.conf", conf);
    // A game that plays a sound: the sound output opens.
    scratch.write("sound.lua",
                  "function onGameStart() FmodAudioEngine:sharedEngine():playEffect('none.wav') print('the game started') end\n");
    // protect() writes to the first game's script path, so that script is set aside, the sound
    // script is built there and moved to the second game, and then the first is put back.
    const std::string firstGame = varn_test::readFile(scratch.file("game/scripts/su"));
    protect("sound.lua");
    scratch.write("other/scripts/su", varn_test::readFile(scratch.file("game/scripts/su")));
    scratch.write("game/scripts/su", firstGame);
    // The first game's patch folder holds a start-up script of its own.
    scratch.write("xdg/varn/game/Patch/su", varn_test::readFile(scratch.file("game/scripts/su")));
    // No --writable is passed below, so the runner must derive its folder from XDG_DATA_HOME and
    // the name of the game's folder. setenv copies the value, so the temporary string may end with
    // this statement.
    ScopedEnv xdg("XDG_DATA_HOME", scratch.file("xdg").c_str());
    ScopedEnv sound("SDL_AUDIODRIVER", nullptr);
    ani_test::ToolRun r = runTool(kRunner, scratch.file("other") + " --headless --frames 3");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("the game started"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Init error"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ALSA"), std::string::npos) << r.output;
    // Exactly one: the notice must appear, and must not be repeated.
    EXPECT_EQ(countOf(r.output, "no data.pkg"), 1u) << r.output;
    // With a sound device or a PulseAudio server a real output may open, so the notice about the
    // dummy one is expected just where neither is found.
    if (::access("/dev/snd", F_OK) != 0 && !std::getenv("PULSE_SERVER")) {
        EXPECT_EQ(countOf(r.output, "sound goes to SDL's dummy output"), 1u) << r.output;
    }
    EXPECT_FALSE(varn_test::listFolder(scratch.file("xdg/varn/other")).empty()) << "the game's own folder";
    // Patch was put there by this test; any other entry would mean that running "other" wrote into
    // the folder of "game".
    EXPECT_EQ(varn_test::listFolder(scratch.file("xdg/varn/game")), std::vector<std::string>{"Patch"})
        << "another game's folder is not touched";
}

// Every program of the project, as a new user first tries it.
TEST(EveryProgram, AnswersHelpAndVersion) {
    // Each pair is the program's path for runTool and the name it must print for itself.
    const char* const programs[][2] = {
        {"../runner/varn-run", "varn-run"},          {"varn-pack/varn-pack", "varn-pack"},
        {"varn-pack/varn-afle", "varn-afle"},        {"varn-xani", "varn-xani"},
        {"varn-atlas", "varn-atlas"},                {"varn-demo-atlas/varn-demo-atlas", "varn-demo-atlas"},
        {"varn-demo-sound", "varn-demo-sound"},      {"../tests/lua/varn-lua-test", "varn-lua-test"},
        {"varn-font", "varn-font"},                  {"varn-layout", "varn-layout"},
    };
    for (const auto& p : programs) {
        SCOPED_TRACE(p[1]);
        ani_test::ToolRun help = runTool(p[0], "--help");
        EXPECT_EQ(help.status, 0) << help.output;
        // rfind with position 0 can match at the very start alone, so this is a prefix test:
        // nothing may be printed before the usage line.
        EXPECT_EQ(help.output.rfind(std::string("usage: ") + p[1], 0), 0u) << help.output;
        ani_test::ToolRun version = runTool(p[0], "--version");
        EXPECT_EQ(version.status, 0) << version.output;
        // The prefix includes major version 0, so this check must change when a program reaches
        // version 1.
        EXPECT_EQ(version.output.rfind(std::string(p[1]) + " 0.", 0), 0u) << version.output;
    }
}

// The fuzz campaign on a build of stand-in fuzzers (each records its
// process id and waits): a signal stops them all, bad arguments exit 2.
TEST(EveryProgram, TheFuzzCampaignStopsItsFuzzersAndTellsUsageFromFindings) {
    varn_test::ScratchDir dir;
    const std::string pids = dir.file("pids");
    // The exec keeps the shell's process id for the sleep, so the recorded id is that of the
    // process which must be stopped. Without it the id would be the shell's, and the sleep could
    // live on unnoticed.
    dir.write("fuzzer", "#!/bin/sh\necho $$ >> '" + pids + "'\nexec sleep 300\n");
    ASSERT_EQ(::chmod(dir.file("fuzzer").c_str(), 0755), 0);
    std::string tests;
    // A test list written by hand in CTest's own format gives the campaign two targets labelled
    // "fuzz" without building a real fuzzer.
    for (const char* name : {"stand_in_a", "stand_in_b"})
        tests += std::string("add_test(") + name + " \"" + dir.file("fuzzer") + "\" \"-runs=1\" \"" + dir.path() +
                 "\")\nset_tests_properties(" + name + " PROPERTIES LABELS \"fuzz\")\n";
    dir.write("build/CTestTestfile.cmake", tests);
    const std::string campaign = std::string("bash ") + VARN_SOURCE_DIR "/scripts/fuzz-campaign --build " + dir.file("build");
    for (const char* bad : {" --seconds 0", " --only no_such_target", " --frobnicate"}) {
        ani_test::ToolRun r = ani_test::runCommand(campaign + bad);
        EXPECT_EQ(r.status, 2) << bad << ": " << r.output;
    }
    // The statuses follow the shell's convention of 128 plus the signal number: 128 + 15 = 143 for
    // SIGTERM and 128 + 2 = 130 for SIGINT.
    const struct {
        int signal;
        int status;
    } signals[] = {{SIGTERM, 143}, {SIGINT, 130}};
    for (const auto& c : signals) {
        SCOPED_TRACE(c.signal);
        std::remove(pids.c_str());
        const std::string log = dir.file("campaign.log");
        // Forked by hand because the test needs the campaign's process id to send it a signal
        // while it runs.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string command = "exec " + campaign + " --seconds 300 --jobs 2 >'" + log + "' 2>&1";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Both stand-ins running (a generous bound, not a pace).
        std::vector<std::string> started;
        // 6000 waits of 10 ms give at least 60 seconds. The file is read from its beginning each
        // time, which is why the list is cleared first.
        for (int i = 0; i < 6000 && started.size() < 2; ++i) {
            ::usleep(10000);
            started.clear();
            std::istringstream lines(varn_test::readFile(pids));
            for (std::string line; std::getline(lines, line);) started.push_back(line);
        }
        ASSERT_EQ(started.size(), 2u) << varn_test::readFile(log);
        ASSERT_EQ(::kill(child, c.signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The campaign has to catch the signal, clean up and exit with the code itself; being
        // killed by the signal would fail here.
        ASSERT_TRUE(WIFEXITED(status)) << varn_test::readFile(log);
        EXPECT_EQ(WEXITSTATUS(status), c.status) << varn_test::readFile(log);
        const std::string output = varn_test::readFile(log);
        EXPECT_NE(output.find("interrupted; 2 fuzzers stopped"), std::string::npos) << output;
        // "Traceback" is how Python begins the report of an uncaught exception; an interrupt must
        // not end in one.
        EXPECT_EQ(output.find("Traceback"), std::string::npos) << output;
        for (const std::string& pid : started) {
            const pid_t standIn = static_cast<pid_t>(std::stol(pid));
            // Signal 0 delivers nothing and just tells whether the process still exists.
            if (::kill(standIn, 0) == 0) {
                ADD_FAILURE() << "stand-in " << pid << " still runs";
                ::kill(standIn, SIGKILL);  // none left behind
            }
        }
    }
}

// The by-hand command of the README, without VARN_SETTINGS.
TEST(EveryProgram, TheLuaTestRunnerWorksWithoutSettingsGiven) {
    const std::string build = ani_test::toolPath("");
    // Cuts the six characters of "tools/" off the end, so "/b/tools/" becomes "/b/"; this relies
    // on toolPath("") ending that way.
    const std::string buildDir = build.substr(0, build.size() - std::string("tools/").size());
    const std::string settings = std::getenv("VARN_SETTINGS") ? std::getenv("VARN_SETTINGS") : "";
    // The runner inherits this process's environment, so the variable is removed here and put back
    // before the result is checked.
    unsetenv("VARN_SETTINGS");
    ani_test::ToolRun r = runTool("../tests/lua/varn-lua-test", "--game " + buildDir + "tests/lua/game --lib " +
                                                                    VARN_SOURCE_DIR "/tests/lua/lib --test " +
                                                                    VARN_SOURCE_DIR "/tests/lua/boot_test.lua");
    if (!settings.empty()) setenv("VARN_SETTINGS", settings.c_str(), 1);
    // Shows at most the last 2000 characters: output of 5000 is printed from 3000 on, and shorter
    // output in full.
    EXPECT_EQ(r.status, 0) << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
}

}  // namespace
}  // namespace render_test
