// Runs the built varn-xani the way a content author would.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "AniTestSupport.h"
#include "ToolRunner.h"
#include "content/ani/AniCompare.h"
#include "engine/platform/FileUtils.h"
#include "support/TestSupport.h"

using namespace ani_test;

namespace {

// The ani_test:: is needed: without it the name would find this function, which takes no argument,
// and not the helper it calls.
std::string toolPath() { return ani_test::toolPath("varn-xani"); }
ToolRun run(const std::string& args) { return runTool("varn-xani", args); }

// True for a folder as well as for a file, since access with F_OK asks only whether the path is
// there.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

}  // namespace

// Goes from JSON to binary and back. The binary is compared byte for byte with the fixture; the
// JSON is compared by its loaded data, because spacing and the spelling of numbers may differ
// without harm.
TEST(Tool, ConvertsBothWaysAndTheReadersAgree) {
    // Checked first so that a tool that was not built fails with its path and not with a puzzling
    // exit status.
    ASSERT_TRUE(exists(toolPath())) << toolPath();
    varn_test::ScratchDir dir;
    // Appending the name directly works because path() ends in a slash; the same folder is reached
    // through dir.write on the next line.
    engine::FileUtils::createDirectory(dir.path() + "a");
    dir.write("a/actor.json", heroWithoutTolerances());
    ToolRun toBinary = run("json2xani '" + dir.path() + "a'");
    ASSERT_EQ(toBinary.status, 0) << toBinary.output;
    EXPECT_EQ(varn_test::readFile(dir.path() + "a/actor.xani"), varn_test::readFile(dataDir("hero") + "/actor.xani"));

    engine::FileUtils::createDirectory(dir.path() + "b");
    // The input can be the file itself and the output folder a plain second argument; other tests
    // pass a folder and -o.
    ToolRun toJson = run("xani2json '" + dir.path() + "a/actor.xani' '" + dir.path() + "b'");
    ASSERT_EQ(toJson.status, 0) << toJson.output;
    auto original = loadFolder(an::PARSER_JSON, dataDir("hero"));
    auto converted = loadFolder(an::PARSER_JSON, dir.path() + "b");
    // Both pointers are checked before they are dereferenced for the comparison, so a failed load
    // ends the test cleanly.
    ASSERT_TRUE(original);
    ASSERT_TRUE(converted);
    std::string difference;
    EXPECT_TRUE(an::SameAniData(*original, *converted, &difference, true)) << difference;
}

// The expected texts are tied to the hero fixture and to the record sizes, so a change to either
// must be carried over here.
TEST(Tool, DumpAndStatsDescribeTheFile) {
    ToolRun dump = run("dump '" + dataDir("hero") + "'");
    ASSERT_EQ(dump.status, 0) << dump.output;
    // Each fragment is looked for in the whole output on its own. Their order is not checked, and
    // a failure prints the dump with the fragment that was not found.
    for (const char* expected : {"animation \"hero\" version \"1.0\" type \"ani\" fps 24", "nodes (7):",
                                 "      \"wpn_sword\" sprite", "actions (3):", "\"run\" length 12 frames, 4 tracks",
                                 "track \"arm\": 2 key frames", "frame 11 visible hold flags no-tween",
                                 "flags position|scale|rotation|skew|colour", "flags sub|sub-params",
                                 "sub-actions (1):"})
        EXPECT_NE(dump.output.find(expected), std::string::npos) << expected << "\n" << dump.output;

    ToolRun stats = run("stats '" + dataDir("hero") + "/actor.json'");
    ASSERT_EQ(stats.status, 0) << stats.output;
    // The memory figures follow from the counts: 7 x 92 = 644, 8 x 96 = 768 and 2 x 96 = 192,
    // which add up to the 1604 of the last line.
    for (const char* expected : {"nodes                7 (4 top-level)", "actions              3 (5 tracks, 8 key frames)",
                                 "nodes memory         644 (7 x 92)", "actions memory       768 (8 x 96)",
                                 "sub-actions memory   192 (2 x 96)", "animation memory     1604"})
        EXPECT_NE(stats.output.find(expected), std::string::npos) << expected << "\n" << stats.output;
}

// Steps through inputs that fail at different depths, and looks after each refused conversion for
// an output that should not be there. The exit status tells failures apart: 1 for input that
// cannot be used, 2 for a command line that makes no sense.
TEST(Tool, BadInputFailsClearlyAndWritesNothing) {
    varn_test::ScratchDir dir;
    engine::FileUtils::createDirectory(dir.path() + "bad");
    // This actor has nodes but neither "ani" nor "ani_sub".
    dir.write("bad/actor.json", R"({"ver":"1.0","fps":24,"type":"ani","arm":{"nodes":[{"name":"n"}]}})");
    ToolRun refused = run("json2xani '" + dir.path() + "bad'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("refused"), std::string::npos) << refused.output;
    EXPECT_FALSE(exists(dir.path() + "bad/actor.xani"));

    // The JSON is complete this time, but its version and type disagree. The binary has no field
    // for the type: the reader derives it from the version and takes 1.0 as "ani", so "com" could
    // not come back from the file.
    dir.write("bad/actor.json", R"({"ver":"1.0","fps":24,"type":"com","arm":{"nodes":[{"name":"n"}]},
        "ani":{"actions":{"a":{"name":"a","fr":1}}},"ani_sub":{}})");
    ToolRun mismatch = run("json2xani '" + dir.path() + "bad'");
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_NE(mismatch.output.find("cannot be converted"), std::string::npos) << mismatch.output;
    EXPECT_FALSE(exists(dir.path() + "bad/actor.xani"));

    // Seven bytes that start like an animation file but stop far short of its 32-byte header.
    dir.write("bad/actor.xani", "XANI1.0");
    ToolRun shortFile = run("xani2json '" + dir.path() + "bad/actor.xani' '" + dir.path() + "'");
    EXPECT_EQ(shortFile.status, 1);
    EXPECT_NE(shortFile.output.find("not an animation file"), std::string::npos) << shortFile.output;
    // The output folder was the scratch folder itself, so this is where a converted file would
    // have gone.
    EXPECT_FALSE(exists(dir.path() + "actor.json"));

    // A folder that does not exist is bad input and gives 1. The two lines after it lack an
    // argument or name an unknown command, and give 2 before any file matters.
    EXPECT_EQ(run("dump '" + dir.path() + "nowhere'").status, 1);
    EXPECT_EQ(run("json2xani").status, 2);
    EXPECT_EQ(run("frobnicate x").status, 2);
    // An output folder that does not exist is made.
    dir.write("hero/actor.json", heroWithoutTolerances());
    // Neither "missing" nor "deeper" exists, so the tool has to make both levels.
    ToolRun noFolder = run("json2xani '" + dir.path() + "hero' -o '" + dir.path() + "missing/deeper'");
    EXPECT_EQ(noFolder.status, 0) << noFolder.output;
    EXPECT_EQ(varn_test::readFile(dir.path() + "missing/deeper/actor.xani"), varn_test::readFile(dataDir("hero") + "/actor.xani"));
}
