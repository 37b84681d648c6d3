// varn-pack end to end: the archive and protected-file round trips, and the
// failures that must exit non-zero and leave no output behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "PackTestSupport.h"
#include "engine/platform/FileUtils.h"
#include "content/pack/APkgWriter.h"
#include "pack/PackFormat.h"
#include "support/TestSupport.h"

using namespace pack_test;

namespace {

// The tool is built beside the tests: <build>/tools/varn-pack/varn-pack.
std::string toolPath() {
    // readlink adds no terminator. Passing one byte less than the zeroed buffer holds keeps the
    // text terminated even at full length.
    char exe[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // A failed readlink returns -1, which becomes an empty string here. The path then starts at
    // /tools, and the existence check that opens the first test prints it.
    std::string self(exe, n > 0 ? size_t(n) : 0);
    std::string testsDir = self.substr(0, self.find_last_of('/'));
    // Two cuts lead from the test program to the build folder: /b/tests/t gives /b/tests, then /b,
    // then /b/tools/varn-pack/varn-pack.
    return testsDir.substr(0, testsDir.find_last_of('/')) + "/tools/varn-pack/varn-pack";
}

// Returns the tool's exit code. The arguments reach the shell unquoted, so paths in them must hold
// no spaces. A crash comes back as -1 or as the shell's 128 plus the signal number, so it can't
// pass for the 0, 1 or 2 the tests expect.
int run(const std::string& args) {
    std::string cmd = varn_test::targetCommand(toolPath()) + " --settings '" VARN_DEV_SETTINGS "' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// True for folders as well as files, so it also serves for the output folder of a refused extract.
bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

TEST(VarnPackTool, ArchiveAndProtectedFileRoundTrips) {
    ASSERT_TRUE(exists(toolPath())) << toolPath();
    varn_test::ScratchDir dir;
    dir.write("in/scripts/main.lua", "print('hi')");
    dir.write("in/images/a.png", std::string(5000, '\x89'));
    dir.write("in/empty.txt", "");
    ASSERT_EQ(run("create " + dir.file("in") + " -o " + dir.file("data.pkg")), 0);
    EXPECT_EQ(run("list " + dir.file("data.pkg")), 0);
    EXPECT_EQ(run("verify " + dir.file("data.pkg")), 0);
    ASSERT_EQ(run("extract " + dir.file("data.pkg") + " -o " + dir.file("out")), 0);
    EXPECT_EQ(varn_test::readFile(dir.file("out/scripts/main.lua")), "print('hi')");
    EXPECT_EQ(varn_test::readFile(dir.file("out/images/a.png")), std::string(5000, '\x89'));
    // An empty file has no content to compare; what counts is that extract creates it at all.
    EXPECT_TRUE(exists(dir.file("out/empty.txt")));

    ASSERT_EQ(run("protect " + dir.file("in/scripts/main.lua") + " -o " + dir.file("su")), 0);
    ASSERT_EQ(run("unprotect " + dir.file("su") + " -o " + dir.file("su.lua")), 0);
    EXPECT_EQ(varn_test::readFile(dir.file("su.lua")), "print('hi')");

    ASSERT_EQ(run("lzw-encode " + dir.file("in/images/a.png") + " -o " + dir.file("a.lzw")), 0);
    ASSERT_EQ(run("lzw-decode " + dir.file("a.lzw") + " -o " + dir.file("a.back")), 0);
    EXPECT_EQ(varn_test::readFile(dir.file("a.back")), std::string(5000, '\x89'));
}

TEST(VarnPackTool, FailuresExitNonZeroAndWriteNothing) {
    varn_test::ScratchDir dir;
    dir.write("in/a.txt", "a");
    ASSERT_EQ(run("create " + dir.file("in") + " -o " + dir.file("data.pkg")), 0);
    ASSERT_EQ(run("protect " + dir.file("in/a.txt") + " -o " + dir.file("a.afle")), 0);

    // Both inputs were made without --key, so this run must fail under a key other than the one
    // they were made with.
    EXPECT_EQ(run("--key 0011223344556677 unprotect " + dir.file("a.afle") + " -o " + dir.file("wrong")), 1);
    EXPECT_EQ(run("--key 0011223344556677 extract " + dir.file("data.pkg") + " -o " + dir.file("wrongdir")), 1);
    EXPECT_EQ(run("list " + dir.file("a.afle")), 1);
    EXPECT_EQ(run("create " + dir.file("missing") + " -o " + dir.file("m.pkg")), 1);
    EXPECT_EQ(run("lzw-decode " + dir.file("in/a.txt") + " -o " + dir.file("a.out")), 0);  // "a" is padding only
    EXPECT_TRUE(exists(dir.file("a.out")));
    dir.write("bad.lzw", "\xff\xff\xff");
    EXPECT_EQ(run("lzw-decode " + dir.file("bad.lzw") + " -o " + dir.file("bad.out")), 1);
    // Exit code 2 stands for a wrong command line, here a two-digit key and an unknown command; 1
    // stands for a command that ran and failed.
    EXPECT_EQ(run("--key 12 list " + dir.file("data.pkg")), 2);
    EXPECT_EQ(run("frobnicate " + dir.file("data.pkg")), 2);
    // These are the outputs of the runs above that had to return 1. a.out is left out because its
    // run succeeds.
    for (const char* name : {"wrong", "wrongdir", "m.pkg", "bad.out"}) EXPECT_FALSE(exists(dir.file(name))) << name;

    // verify reads every file back and compares its size with the index.
    Bytes alpha = storedData("alpha");
    // The index gives a size of 3 for a file whose content, "alpha", has 5 bytes.
    Bytes misSized = archiveWithIndex(alpha, encodeRecords({{pack::packNameHash("a.txt"), 44, std::uint32_t(alpha.size()), 3, "a.txt", 5}}));
    dir.write("missized.pkg", std::string(misSized.begin(), misSized.end()));
    EXPECT_EQ(run("verify " + dir.file("missized.pkg")), 1);

    // Names that would leave the output folder are refused before anything is written.
    APkgWriter writer(packageKey(), kTestIv);
    // The good name goes in first: an extract that checked names one by one while writing would
    // already have left fine.txt behind.
    writer.AddFile("fine.txt", "ok", 2);
    writer.AddFile("../escape.txt", "no", 2);
    Bytes evil;
    ASSERT_TRUE(writer.Finish(evil));
    dir.write("evil.pkg", std::string(evil.begin(), evil.end()));
    // With x/out as the output folder, ../escape.txt would land in x, still inside the scratch
    // folder, where the next check looks for it.
    EXPECT_EQ(run("extract " + dir.file("evil.pkg") + " -o " + dir.file("x/out")), 1);
    EXPECT_FALSE(exists(dir.file("x/escape.txt")));
    EXPECT_FALSE(exists(dir.file("x/out/fine.txt")));
}
