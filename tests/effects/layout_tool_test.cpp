// varn-layout end to end: a sound file checks clean, a faulty one fails
// naming the file and the line, the tree is printed, and --help answers.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/TestSupport.h"

namespace {

// Runs the built varn-layout program as a child process and compares its exit status and printed
// text with the expected ones. The fixture writes a sound layout and its sub-file into a scratch
// folder; the tests pass such paths to run(), which goes through a shell and returns a ToolRun.
// Exit status 0 means success, 1 a file with problems or one that cannot be read, 2 a wrong
// command line. Expected texts quote line numbers and values from the layout text, so both have to
// change together.
std::string toolPath() { return varn_test::buildDir() + "/tools/varn-layout"; }

struct ToolRun {
    // Stays -1 when no pipe could be opened; real exit statuses lie between 0 and 255, so no
    // expectation matches it by accident.
    int status = -1;
    std::string output;  // standard output and error together
};

// The shell receives args as written, so spaces separate arguments. Output is read to its end
// before pclose, since closing earlier could cut off a child that is still writing.
ToolRun run(const std::string& args) {
    ToolRun r;
    FILE* pipe = popen((varn_test::targetCommand(toolPath()) + " " + args + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, from which the exit code must be unpacked; an end by signal
    // becomes -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class LayoutTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(access(toolPath().c_str(), X_OK), 0) << toolPath();
        // The list in good.layout names this file as its container. A sub-file that gives no node
        // counts as a fault, so the sound file is sound only while this one exists beside it.
        scratch.write("rows.layout", "layout 1\nnode Layer\n  prop contentSize size 300 600\nend\n");
        scratch.write("good.layout",
                      "layout 1\n"
                      "node Node as root\n"
                      "  node LabelTTF as title\n"
                      "    prop string string \"Quests\"\n"
                      "    prop fontName font \"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\"\n"
                      "    prop fontSize floatscale 20\n"
                      "    assign owner title\n"
                      "  end\n"
                      "  node ControlButton\n"
                      "    prop titleNormal string \"Go\"\n"
                      "    prop touchUpInside callback owner onGo\n"
                      "  end\n"
                      "  node ScrollView as list\n"
                      "    prop contentSize size 300 200\n"
                      "    prop container layout \"rows.layout\"\n"
                      "  end\n"
                      "end\n"
                      "sequence in length 0.5 autoplay\n"
                      "  track title opacity\n"
                      "    key 0 0\n"
                      "    key 0.5 255\n"
                      "  end\n"
                      "end\n");
    }
    varn_test::ScratchDir scratch;
};

TEST_F(LayoutTool, CheckPassesASoundFileAndNamesTheFileAndLineOfEachFault) {
    ToolRun good = run("check " + scratch.file("good.layout"));
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_EQ(good.output, "");

    scratch.write("bad.layout",
                  "layout 1\n"
                  "node Node\n"
                  "  node LabelTTF\n"
                  "    prop fontSize int 20\n"
                  "  end\n"
                  "  node ControlButton\n"
                  "    prop onTap callback owner onTap\n"
                  "  end\n"
                  "  node LayoutFile\n"
                  "    prop file layout \"absent.layout\"\n"
                  "  end\n"
                  "end\n");
    ToolRun bad = run("check " + scratch.file("good.layout") + " " + scratch.file("bad.layout"));
    EXPECT_EQ(bad.status, 1) << bad.output;
    const std::string file = scratch.file("bad.layout");
    EXPECT_NE(bad.output.find(file + ":4: class 'LabelTTF' has no int property 'fontSize'"), std::string::npos)
        << bad.output;
    EXPECT_NE(bad.output.find(file + ":7: class 'ControlButton' has no callback property 'onTap'"), std::string::npos);
    EXPECT_NE(bad.output.find(file + ":10: property 'file': the sub-file 'absent.layout' gave no node"),
              std::string::npos);
    EXPECT_EQ(bad.output.find(scratch.file("good.layout")), std::string::npos) << "the sound file has no problem";

    ToolRun missing = run("check " + scratch.file("nowhere.layout"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("cannot read the layout file '" + scratch.file("nowhere.layout") + "'"),
              std::string::npos)
        << missing.output;
}

TEST_F(LayoutTool, TreePrintsTheNodesTheirPropertiesAndTimelines) {
    ToolRun tree = run("tree " + scratch.file("good.layout"));
    EXPECT_EQ(tree.status, 0) << tree.output;
    // Compared as a whole, so order and indentation count too. The assign line comes out as "->
    // owner.title", and the two key lines of the track become a count.
    EXPECT_EQ(tree.output,
              "Node #root\n"
              "  LabelTTF #title\n"
              "    .string (string) = \"Quests\"\n"
              "    .fontName (font) = \"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\"\n"
              "    .fontSize (floatscale) = 20\n"
              "    -> owner.title\n"
              "  ControlButton\n"
              "    .titleNormal (string) = \"Go\"\n"
              "    .touchUpInside (callback) = owner onGo\n"
              "  ScrollView #list\n"
              "    .contentSize (size) = 300 200\n"
              "    .container (layout) = \"rows.layout\"\n"
              "sequence in: 0.5 s, autoplay\n"
              "  title.opacity: 2 key frames\n");
}

TEST_F(LayoutTool, HelpAndBadUsage) {
    ToolRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(help.output.rfind("usage: varn-layout check FILE...", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("tree:"), std::string::npos);
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("draw " + scratch.file("good.layout")).status, 2);
    EXPECT_EQ(run("check --frobnicate " + scratch.file("good.layout")).status, 2);
    EXPECT_EQ(run("tree").status, 2);
}

}  // namespace
