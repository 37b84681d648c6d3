// varn-pack and varn-afle as a content author meets them: help and version,
// extraction all or nothing, what create takes in, errors that say what is
// wrong, progress that moves, bounded decoding.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>

#include "ani/ToolOutputs.h"
#include "ani/ToolRunner.h"
#include "support/TestSupport.h"

namespace {

using ani_test::runTool;
using ani_test::ToolRun;

// The built tools run as child processes and are judged by their exit status, their combined
// output and what they leave in a scratch folder. Most calls go through a helper that puts the
// development settings in front; direct calls leave them out, and a plain shell runner serves the
// case that needs a terminal around the tool. Status 1 stands for work that failed and 2 for a
// command that the tool does not offer. Each test builds its own inputs, but the memory check also
// counts the children of tests that ran earlier in the process.
const char* const kPack = "varn-pack/varn-pack";
const char* const kAfle = "varn-pack/varn-afle";

ToolRun pack(const std::string& args) { return runTool(kPack, std::string("--settings ") + VARN_DEV_SETTINGS + " " + args); }

ToolRun shell(const std::string& command) { return ani_test::runCommand(command); }

// True for folders as well as files; the tests ask about both.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// A fixed seed gives the same bytes on every run. Such data hardly compresses, so the packed size
// stays near n.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(n, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TEST(VarnPackUse, HelpVersionAndTheAfleName) {
    const struct {
        const char* tool;
        const char* args;
        const char* answer;
    } cases[] = {
        {kPack, "--help", "usage: varn-pack"},
        {kPack, "--version", "varn-pack 0."},
        {kAfle, "--help", "usage: varn-afle"},
        {kAfle, "--version", "varn-afle 0."},
    };
    for (const auto& c : cases) {
        ToolRun r = runTool(c.tool, c.args);
        EXPECT_EQ(r.status, 0) << c.tool << " " << c.args << ": " << r.output;
        EXPECT_EQ(r.output.rfind(c.answer, 0), 0u) << c.tool << " " << c.args << ": " << r.output;
    }
    ToolRun afle = runTool(kAfle, "list x.pkg");
    EXPECT_EQ(afle.status, 2);
    EXPECT_EQ(afle.output.rfind("varn-afle: the commands are protect and unprotect, not list\nusage: varn-afle", 0), 0u)
        << afle.output;
    EXPECT_EQ(afle.output.find("extract"), std::string::npos) << "varn-afle shows its own commands only";

    varn_test::ScratchDir dir;
    dir.write("a.txt", "a");
    // A missing output folder is made.
    ToolRun deep = pack("protect " + dir.file("a.txt") + " -o " + dir.file("no/such/folder/a.afle"));
    EXPECT_EQ(deep.status, 0) << deep.output;
    EXPECT_TRUE(exists(dir.file("no/such/folder/a.afle")));
}

TEST(VarnPackUse, ExtractIsAllOrNothingAndKeepsWhatExists) {
    varn_test::ScratchDir dir;
    dir.write("in/a.txt", "new a");
    dir.write("in/sub/b.txt", "new b");
    ASSERT_EQ(pack("create " + dir.file("in") + " -o " + dir.file("data.pkg")).status, 0);

    // Existing files stay unless --force; nothing at all is written then.
    dir.write("out/sub/b.txt", "mine");
    ToolRun kept = pack("extract " + dir.file("data.pkg") + " -o " + dir.file("out"));
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.output.find(dir.file("out/sub/b.txt") + ": exists already"), std::string::npos) << kept.output;
    EXPECT_FALSE(exists(dir.file("out/a.txt")));
    EXPECT_EQ(varn_test::readFile(dir.file("out/sub/b.txt")), "mine");
    ToolRun forced = pack("--force extract " + dir.file("data.pkg") + " -o " + dir.file("out"));
    EXPECT_EQ(forced.status, 0) << forced.output;
    EXPECT_EQ(varn_test::readFile(dir.file("out/a.txt")), "new a");
    EXPECT_EQ(varn_test::readFile(dir.file("out/sub/b.txt")), "new b");

    // A member that does not read back: its name, and no output folder.
    std::string archive = varn_test::readFile(dir.file("data.pkg"));
    const std::string cut = archive.substr(0, 60);  // the header whole, the data and index cut off
    dir.write("cut.pkg", cut);
    ToolRun truncated = pack("extract " + dir.file("cut.pkg") + " -o " + dir.file("fresh"));
    EXPECT_EQ(truncated.status, 1);
    EXPECT_NE(truncated.output.find("truncated"), std::string::npos) << truncated.output;
    EXPECT_FALSE(exists(dir.file("fresh")));
    dir.write("short.pkg", archive.substr(0, 20));
    ToolRun shortHeader = pack("list " + dir.file("short.pkg"));
    EXPECT_NE(shortHeader.output.find("truncated: 20 bytes, shorter than the 44-byte header"), std::string::npos)
        << shortHeader.output;

    // The archive itself is never a target, even with --force.
    dir.write("self/data.pkg", "placeholder");
    dir.write("self/x.txt", "x");
    ASSERT_EQ(pack("create " + dir.file("self") + " -o " + dir.file("self.pkg")).status, 0);
    ASSERT_EQ(std::rename(dir.file("self.pkg").c_str(), dir.file("self/data.pkg").c_str()), 0);
    const std::string before = varn_test::readFile(dir.file("self/data.pkg"));
    ToolRun self = pack("--force extract " + dir.file("self/data.pkg") + " -o " + dir.file("self"));
    EXPECT_EQ(self.status, 1);
    EXPECT_NE(self.output.find("data.pkg: is an input of this run; nothing extracted"), std::string::npos) << self.output;
    EXPECT_EQ(varn_test::readFile(dir.file("self/data.pkg")), before);
}

TEST(VarnPackUse, CreateRefusesNamesExtractRefuses) {
    varn_test::ScratchDir dir;
    dir.write("in/a.txt", "a");
    ASSERT_EQ(pack("create " + dir.file("in") + " -o " + dir.file("data.pkg")).status, 0);

    dir.write("odd/back\\slash.txt", "b");
    ToolRun odd = pack("create " + dir.file("odd") + " -o " + dir.file("odd.pkg"));
    EXPECT_EQ(odd.status, 1);
    EXPECT_NE(odd.output.find("back\\slash.txt: extract refuses its name"), std::string::npos) << odd.output;
    EXPECT_FALSE(exists(dir.file("odd.pkg")));

    ToolRun wrongKey = runTool(kPack, "--key 0102030405060708 list " + dir.file("data.pkg"));
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_NE(wrongKey.output.find("header checksum error: wrong key, or a damaged file"), std::string::npos)
        << wrongKey.output;
}

TEST(VarnPackUse, ProgressMovesThroughOneLargeFileOnATerminal) {
    varn_test::ScratchDir dir;
    // Twenty mebibytes in a single file: progress counted by finished files would move only once.
    dir.write("big/one.bin", randomBytes(20u << 20, 3));
    // script(1) gives the tool a terminal.
    const std::string command = varn_test::targetCommand(ani_test::toolPath(kPack)) + " --settings " +
                                VARN_DEV_SETTINGS + " create " + dir.file("big") + " -o " + dir.file("big.pkg");
    // With -e, script passes on the exit status of the command it ran, so the status checked next
    // is the tool's. Its own record of the session goes to /dev/null.
    ToolRun r = shell("script -qec \"" + command + "\" /dev/null");
    ASSERT_EQ(r.status, 0) << r.output;
    size_t updates = 0;
    // Each update returns to the start of the line and writes it anew, so the carriage returns
    // before the word count the updates.
    for (size_t at = r.output.find("\rpacking"); at != std::string::npos; at = r.output.find("\rpacking", at + 1))
        ++updates;
    EXPECT_GE(updates, 10u) << r.output;
}

TEST(VarnPackUse, DecodingRandomBytesIsBounded) {
    varn_test::ScratchDir dir;
    dir.write("random.bin", randomBytes(1u << 20, 5));
    ToolRun r = runTool(kPack, "lzw-decode " + dir.file("random.bin") + " -o " + dir.file("random.out"));
    EXPECT_EQ(r.status, 1) << r.output;
    // The largest child so far (the tool under the sanitizers needs some
    // hundred megabytes of its own).
    struct rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << "kilobytes at the peak";
    EXPECT_NE(r.output.find("is not a valid LZW stream (it holds a code no encoder writes)"), std::string::npos) << r.output;
    EXPECT_FALSE(exists(dir.file("random.out")));
}

TEST(VarnPackUse, RefusedOutputsChangeNothingInsideOrBesideTheFolder) {
    varn_test::ScratchDir dir;
    dir.write("src/a.txt", "user's a");
    dir.write("src/empty.txt", "");
    dir.write("src/sub/rand.bin", randomBytes(3000, 7));
    ASSERT_EQ(pack("create " + dir.file("src") + " -o " + dir.file("d.pkg")).status, 0);
    dir.write("out/a.txt", "mine");
    dir.write("out/sub", "a file where the archive has a folder");
    dir.write("notes.txt", "not an archive");
    dir.write("outside/keep.txt", "keep");
    dir.write("linked/a.txt", "mine");
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("linked/sub").c_str()), 0);
    ASSERT_EQ(::link(dir.file("src/a.txt").c_str(), dir.file("hard.txt").c_str()), 0);
    const struct {
        const char* what;
        std::string args;
        std::string message;
    } cases[] = {
        {"files that are there", "extract " + dir.file("d.pkg") + " -o " + dir.file("out"),
         dir.file("out/a.txt") + ": exists already"},
        {"a file where a folder must go", "--force extract " + dir.file("d.pkg") + " -o " + dir.file("out"),
         dir.file("out/sub") + " is a file where a folder must go; nothing extracted"},
        {"through a linked folder", "--force extract " + dir.file("d.pkg") + " -o " + dir.file("linked"),
         "leaves the output folder through the symbolic link " + dir.file("linked/sub")},
        {"the archive into its own folder", "create " + dir.file("src") + " -o " + dir.file("src/a.txt"),
         "lies inside the input folder"},
        {"over a file that is there", "create " + dir.file("src") + " -o " + dir.file("notes.txt"),
         "notes.txt: exists already (pass --force to replace it)"},
        {"protect over its input", "--force protect " + dir.file("notes.txt") + " -o " + dir.file("notes.txt"),
         "notes.txt: is an input of this run"},
        {"a second name of the input", "--force lzw-encode " + dir.file("src/a.txt") + " -o " + dir.file("hard.txt"),
         "hard.txt: is an input of this run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = ani_test::treeOf(dir.path());
        ToolRun r = pack(c.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_TRUE(ani_test::treeOf(dir.path()) == before) << "files changed by a refused run";
    }
}

TEST(VarnPackUse, ExtractionIsWholeWhenALaterFileCannotBeWritten) {
    varn_test::ScratchDir dir;
    dir.write("src/a.txt", "new a");
    dir.write("src/b.bin", randomBytes(64 * 1024, 9));
    ASSERT_EQ(pack("create " + dir.file("src") + " -o " + dir.file("d.pkg")).status, 0);
    dir.write("out/a.txt", "old a");
    dir.write("out/b.bin", "old b");
    const auto before = ani_test::treeOf(dir.path());
    ToolRun r = ani_test::runToolWithFileLimit(
        kPack, std::string("--settings ") + VARN_DEV_SETTINGS + " --force extract " + dir.file("d.pkg") + " -o " + dir.file("out"),
        16 * 1024);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("b.bin: cannot write: File too large; nothing extracted"), std::string::npos) << r.output;
    EXPECT_TRUE(ani_test::treeOf(dir.path()) == before) << "a.txt replaced though b.bin failed";
    // Without the limit both land, and the folder holds nothing else.
    ASSERT_EQ(pack("--force extract " + dir.file("d.pkg") + " -o " + dir.file("out")).status, 0);
    EXPECT_EQ(varn_test::listFolder(dir.file("out")), (std::vector<std::string>{"a.txt", "b.bin"}));
    EXPECT_EQ(varn_test::readFile(dir.file("out/a.txt")), "new a");
}

TEST(VarnPackUse, LzwDecodeTakesBackWhatEncodeWrote) {
    // More zeros than the 64 MiB (or 64 times the stream) a decoder
    // without the stream's length would allow itself.
    varn_test::ScratchDir dir;
    dir.write("zeros", std::string((65u << 20) + 1, '\0'));
    ASSERT_EQ(pack("lzw-encode " + dir.file("zeros") + " -o " + dir.file("zeros.lzw")).status, 0);
    ToolRun r = pack("lzw-decode " + dir.file("zeros.lzw") + " -o " + dir.file("zeros.back"));
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(varn_test::readFile(dir.file("zeros.back")) == varn_test::readFile(dir.file("zeros")));
}

}  // namespace
