// Crash safety of the update: a child process runs start-up and the update
// and is killed at points spread over the download, the unpacking and the
// installation (the assets manager's step observer stops it exactly there).
// Every restart must see the old or the new version, files and record
// together, and then finish the update.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "UpdateFixture.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// Small files whose whole text names their version, so a mixed installation shows up as differing
// words in one state line.
const char* const kFiles[] = {"res/a.txt", "res/sub/b.txt", "scripts/c.lua"};
const char* const kOldRecord = "desktop:test:1:0:0";
const char* const kNewRecord = "desktop:test:1:0:1";
// The old installation has no big file, so its size is 0 before the update and this value after
// it.
const size_t kBigSize = 300000;

// Counting starts at 1, so a kill point of 0 is never reached and the child runs to its end. The
// atomic count gives each step its own number whichever thread reports it.
std::atomic<int> gSteps{0};
int gKillAt = 0;

void stopAtKillPoint(const char* step) {
    const int n = ++gSteps;
    if (n != gKillAt) return;
    std::printf("KILL:POINT %d %s\n", n, step);
    // Standard output is a pipe here and therefore buffered; without the flush the parent would
    // wait for a line that never leaves this process.
    std::fflush(stdout);
    // pause returns after a handled signal, so the loop keeps this thread from going past the
    // step.
    for (;;) pause();  // the parent kills the process here
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// What a start sees: the three files through the search paths, the size of
// the big file, the recorded version.
void printState(const char* when) {
    engine::FileUtils& files = engine::FileUtils::instance();
    // Cached lookups could hide files the update has just put in place.
    files.purgeCachedEntries();
    std::string line = std::string("KILL:") + when;
    for (const char* f : kFiles) line += " " + files.getStringFromFile(f);
    // A missing file reads as empty, so an absent big file prints 0. A whole line looks like
    // "KILL:START v100 v100 v100 0 desktop:test:1:0:0" and must keep the layout that state()
    // builds.
    line += " " + std::to_string(files.getStringFromFile("res/big.bin").size());
    line += " " + engine::UserDefaults::instance().getStringForKey("current-version-code");
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The child: start-up's recovery and search paths, then one update.
TEST(UpdateKillChild, DISABLED_Run) {
    // The DISABLED_ prefix keeps this test out of normal runs. A run that includes disabled tests
    // has no such variable set and skips it.
    const std::string writable = env("VARN_KILL_WRITABLE");
    if (writable.empty()) GTEST_SKIP() << "started by UpdateKill only";
    varn_test::loadDevSettings();
    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot(env("VARN_KILL_GAME"));
    files.setWritablePath(writable);
    engine::UserDefaults::instance().reload();
    // Recovery has to come before the state is printed, because START is meant to show what a
    // player's restart would see after an interrupted installation. The defaults are reloaded
    // first, once the writable path is known.
    varn::hostServices().recoverUpdateInstall();
    files.setSearchPaths({files.getWritablePath() + "Patch", "assets"});
    printState("START");

    // Set before the observer goes in, so that the first step already meets the right kill point.
    gKillAt = std::atoi(env("VARN_KILL_AT").c_str());
    engine::AssetsManager::setStepObserver(stopAtKillPoint);
    {
        engine::RefPtr<UpdateLayer> layer(UpdateLayer::create(env("VARN_KILL_BASE"), "files/list.xml"));
        ASSERT_TRUE(layer);
        if (layer->checkNewVersion()) {
            layer->startUpdate();
            engine::AssetsManager* m = layer->getAssetsManager("", "");
            // The manager belongs to the layer, which stays alive in this block while the tasks
            // handed to the main thread are run.
            ASSERT_TRUE(varn_test::pumpMainThreadUntil([m] { return !m->isDownloading(); }, 60));
        }
    }
    engine::AssetsManager::setStepObserver(nullptr);
    printState("END");
    std::printf("KILL:STEPS %d\n", gSteps.load());
    engine::Director::destroyInstance();
}

// A child that was killed, or never started, keeps the exit code -1.
struct ChildRun {
    std::vector<std::string> lines;  // the "KILL:" lines, without the prefix
    bool killed = false;
    int exitCode = -1;
};

class UpdateKill : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        shipVersion(1, 0, 0);
        // The fixed seed yields the same bytes in every run, so the package does not vary between
        // test runs.
        std::mt19937 random(7);
        std::string big(kBigSize, '\0');
        for (char& c : big) c = static_cast<char>(random());  // incompressible: many download chunks
        publishZip("p101.zip", {{"res/a.txt", "v101"}, {"res/sub/", ""}, {"res/sub/b.txt", "v101"},
                                {"scripts/c.lua", "v101"}, {"res/big.bin", big}});
        publishList("list.xml", {{"v", "desktop", "test", "files/p101.zip", 1, 0, 1}});
    }

    // The installation before the update: version 1.0.0 patched in.
    void installOldVersion() {
        engine::FileUtils::removeDirectory(writable.path() + "Patch");
        engine::FileUtils::removeDirectory(writable.path() + "ZipDir");
        // Removing the file is not enough, since the values also live in memory; the reload drops
        // them before the old record is written.
        engine::UserDefaults& defaults = engine::UserDefaults::instance();
        engine::FileUtils::removeFile(defaults.filePath());
        defaults.reload();
        for (const char* f : kFiles) writable.write(std::string("Patch/") + f, "v100");
        defaults.setStringForKey("current-version-code", kOldRecord);
        defaults.reload();  // the child owns the file from now on
    }

    // Starts this same executable again, restricted to the child test, and collects its marked
    // lines. It returns once the child has ended and been reaped; 0 lets the child finish.
    ChildRun runChild(int killAt) {
        std::vector<std::string> vars;
        for (char** e = environ; *e; ++e) vars.emplace_back(*e);
        vars.push_back("VARN_KILL_WRITABLE=" + writable.path());
        vars.push_back("VARN_KILL_GAME=" + game.path());
        vars.push_back("VARN_KILL_BASE=" + base());
        vars.push_back("VARN_KILL_AT=" + std::to_string(killAt));
        std::vector<char*> envp;
        // The pointers are taken only when the vector is complete, because growing it could move
        // the strings. All of this happens before the fork, so the child needs no allocation
        // between fork and exec.
        for (std::string& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        std::vector<std::string> words = varn_test::targetArgv(varn_test::selfPath());
        words.push_back("--gtest_also_run_disabled_tests");
        words.push_back("--gtest_filter=UpdateKillChild.DISABLED_Run");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);

        ChildRun run;
        int fds[2];
        if (pipe(fds) != 0) return run;
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        // With the write end still open here, the read loop would not end when the child does.
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char* line = nullptr;
        size_t capacity = 0;
        ssize_t n;
        while ((n = getline(&line, &capacity, out)) > 0) {
            std::string text(line, static_cast<size_t>(n));
            if (text.back() == '\n') text.pop_back();
            // Skips what the test framework itself prints in the child.
            if (text.compare(0, 5, "KILL:") != 0) continue;
            run.lines.push_back(text.substr(5));
            // The step's thread is parked by the time this line arrives, so the kill lands at that
            // step. SIGKILL cannot be handled, so the child runs no destructors or flushes.
            if (text.compare(0, 11, "KILL:POINT ") == 0) kill(pid, SIGKILL);
        }
        std::free(line);
        std::fclose(out);
        int status = 0;
        waitpid(pid, &status, 0);
        // Death by another signal, such as a crash, does not count as killed and leaves the exit
        // code at -1.
        run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        return run;
    }

    static std::string state(const char* files, size_t big, const char* record) {
        return std::string(files) + " " + files + " " + files + " " + std::to_string(big) + " " + record;
    }
    // The text after the prefix of the first matching line. The fallback equals no state line, so
    // a missing line fails the comparison.
    static std::string line(const ChildRun& run, const std::string& prefix) {
        for (const std::string& l : run.lines)
            if (l.compare(0, prefix.size(), prefix) == 0) return l.substr(prefix.size());
        return "(none)";
    }
};

TEST_F(UpdateKill, EveryRestartSeesOneWholeVersionAndThenFinishes) {
    const std::string oldState = state("v100", 0, kOldRecord);
    const std::string newState = state("v101", kBigSize, kNewRecord);

    installOldVersion();
    // An undisturbed run proves that the update works and counts its steps, over which the kill
    // points are then spread.
    const ChildRun calibration = runChild(0);
    ASSERT_EQ(calibration.exitCode, 0);
    EXPECT_EQ(line(calibration, "START "), oldState);
    ASSERT_EQ(line(calibration, "END "), newState);
    const int steps = std::atoi(line(calibration, "STEPS ").c_str());
    ASSERT_GT(steps, 20) << "the package should take many steps";

    const int kPoints = 20;
    int killedRuns = 0, sawNew = 0;
    std::vector<std::string> stepNames;
    for (int i = 0; i < kPoints; ++i) {
        // Runs from step 1 to the last step inclusive. With 115 steps the distance is 114 / 19 =
        // 6, giving 1, 7, 13 and so on up to 115. More than 20 steps keep the points distinct.
        const int at = 1 + i * (steps - 1) / (kPoints - 1);
        SCOPED_TRACE("kill at step " + std::to_string(at));
        installOldVersion();
        const ChildRun killed = runChild(at);
        // A run that takes fewer steps than the calibration may finish before its point; the count
        // below tolerates one such run.
        if (killed.killed) {
            ++killedRuns;
            stepNames.push_back(line(killed, "POINT "));
        }
        // One restart answers both questions: START shows what recovery made of the interrupted
        // update, and END shows that the update then completes.
        const ChildRun restart = runChild(0);
        ASSERT_EQ(restart.exitCode, 0);
        const std::string seen = line(restart, "START ");
        EXPECT_TRUE(seen == oldState || seen == newState) << "mixed state: " << seen;
        sawNew += seen == newState;
        EXPECT_EQ(line(restart, "END "), newState);
        EXPECT_FALSE(engine::FileUtils::isDirectoryExist(writable.path() + "ZipDir/staging"));
    }
    EXPECT_GE(killedRuns, kPoints - 1) << "nearly every point lies inside the update";
    EXPECT_GT(sawNew, 0) << "some kills came after the installation was committed";
    std::string names;
    // Each entry holds the step number and its name, so the kinds are searched for as parts of the
    // joined text.
    for (const std::string& n : stepNames) names += n + "; ";
    for (const char* kind : {"download chunk", "unpack entry", "install file", "record"})
        EXPECT_NE(names.find(kind), std::string::npos) << kind << " never hit: " << names;
}

TEST_F(UpdateKill, LeftoversOfAnEarlierDownload) {
    // A whole zip of an older record and a cut-off part file: neither is
    // unpacked; the package is downloaded afresh.
    installOldVersion();
    engine::FileUtils::createDirectory(writable.path() + "ZipDir");
    ASSERT_TRUE(varn_test::writeZip(writable.path() + "ZipDir/patch.zip", {{"res/a.txt", "stale"}}));
    writable.write("ZipDir/patch.zip.part", "PK\x03\x04 cut off");
    // The note names 1.0.7 while the package on offer is 1.0.1, so the zip on disk does not belong
    // to it.
    engine::UserDefaults::instance().setStringForKey("downloaded-version-code", "desktop:test:1:0:7");
    engine::UserDefaults::instance().reload();
    ChildRun run = runChild(0);
    EXPECT_EQ(line(run, "END "), state("v101", kBigSize, kNewRecord));

    // A whole zip of this very record is installed without a download.
    installOldVersion();
    engine::FileUtils::createDirectory(writable.path() + "ZipDir");
    // The text "kept" occurs only in this zip, and it has no big file. Ending with "kept" and size
    // 0 therefore proves that the served package, with "v101" and 300000 bytes, was not used.
    ASSERT_TRUE(varn_test::writeZip(writable.path() + "ZipDir/patch.zip",
                                    {{"res/a.txt", "kept"}, {"res/sub/b.txt", "kept"}, {"scripts/c.lua", "kept"}}));
    engine::UserDefaults::instance().setStringForKey("downloaded-version-code", kNewRecord);
    engine::UserDefaults::instance().reload();
    run = runChild(0);
    EXPECT_EQ(line(run, "END "), state("kept", 0, kNewRecord));
}

}  // namespace
