// The output rules of varn-atlas, varn-font and varn-xani: a refused run
// leaves every file as it was, inside the output folder and beside it; a
// set of files is written whole or not at all; json2xani and varn-font
// name what is wrong and where.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "ToolOutputs.h"
#include "ToolRunner.h"
#include "engine/image/Image.h"
#include "support/TestSupport.h"

using namespace ani_test;

namespace {

// The font test copies this system file into its scratch folder, so the machine that runs it needs
// the DejaVu fonts installed at this path.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Green, blue and alpha stay at 255, so frames of one size differ by the red value alone. The
// ASSERT inside leaves this helper, not the test that called it: a failed save is reported, but
// the test goes on.
void writeFrame(const std::string& path, int width, int height, uint8_t red) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 255);
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = red;
    ASSERT_TRUE(engine::savePNG(path, pixels.data(), width, height, 4, false));
}

// Quotes a path for the command line so that spaces in it do not split it into two arguments. A
// path that itself holds a single quote would end the quoting early.
std::string q(const std::string& path) { return "'" + path + "'"; }

// One run that must be refused. The message is a fragment looked for anywhere in the output, so a
// case can leave out the parts that vary, such as the scratch path.
struct Refusal {
    const char* what;
    std::string tool;
    std::string args;
    std::string message;
};

// Each case exits 1 with its message and changes nothing under `root`.
void expectRefusals(const std::string& root, const std::vector<Refusal>& cases) {
    // With no cases the loop would check nothing and the test would still pass.
    ASSERT_FALSE(cases.empty());
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // The snapshot is taken anew for each case, so a changed file is blamed on the run that
        // changed it and not on the ones after it.
        const auto before = treeOf(root);
        ToolRun r = runTool(c.tool, c.args);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would try to print both
        // trees.
        EXPECT_TRUE(treeOf(root) == before) << "files changed by a refused run";
    }
}

// Every forbidden place lies under the one root that is compared: the frames, the old image, the
// link's target and the folder that the names with ".." climb to. A stray write to one of them
// therefore shows as a changed tree.
TEST(ToolOutputs, AtlasRefusalsChangeNothing) {
    varn_test::ScratchDir dir;
    const std::string root = dir.path();
    writeFrame(dir.file("fr/f0.png"), 4, 4, 10);
    writeFrame(dir.file("fr/f1.png"), 4, 4, 20);
    dir.write("out/actor.png", "old image");
    dir.write("outside/keep.txt", "keep");
    // The link sits inside the output folder but points to a sibling of it. The name link/a.png
    // looks harmless as text, yet it would land in outside/, so the tool has to look at the real
    // folders and not just at the name.
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("out/link").c_str()), 0);
    // The arguments are the frames folder, the output folder, then the image and list names. Three
    // "../" from deep/er/out lead back to the root, so escaped.png would land beside fr. The link
    // case passes --force to show that the flag lifts the refusal to replace a file, not the rule
    // about leaving the folder. The last case gives no names and meets out/actor.png, the default
    // image name.
    expectRefusals(root, {
        {"over the frames", "varn-atlas", q(dir.file("fr")) + " " + q(dir.file("fr")) + " f0.png f1.png",
         "f0.png: lies inside the input folder"},
        {"into the frames folder", "varn-atlas", q(dir.file("fr")) + " " + q(dir.file("fr/sub")),
         "lies inside the input folder"},
        {"names with ..", "varn-atlas",
         q(dir.file("fr")) + " " + q(dir.file("deep/er/out")) + " ../../../escaped.png ../../../escaped.plist",
         "the name leaves the output folder"},
        {"an absolute name", "varn-atlas", q(dir.file("fr")) + " " + q(dir.file("out")) + " " + dir.file("abs.png"),
         "the name leaves the output folder"},
        {"through a link", "varn-atlas", "--force " + q(dir.file("fr")) + " " + q(dir.file("out")) + " link/a.png",
         "leaves the output folder through the symbolic link"},
        {"an existing image", "varn-atlas", q(dir.file("fr")) + " -o " + q(dir.file("out")),
         "actor.png: exists already (pass --force to replace it)"},
    });
    // The case with ".." named an output folder whose parents did not exist. This asks for the
    // topmost one directly, so that even an empty folder left behind is noticed.
    EXPECT_EQ(::access(dir.file("deep").c_str(), F_OK), -1) << "no folder made for a refused run";
    // The last refused command again, now with --force: it succeeds, so the existing image was all
    // that stood in its way. With --quiet a good run prints nothing at all.
    ToolRun forced = runTool("varn-atlas", "--force --quiet " + q(dir.file("fr")) + " -o " + q(dir.file("out")));
    EXPECT_EQ(forced.status, 0) << forced.output;
    EXPECT_EQ(forced.output, "");
    EXPECT_NE(varn_test::readFile(dir.file("out/actor.png")), "old image");
}

// A limit on file size makes one file of the pair fail while the other could be written. The image
// fits under it and the property list does not, so a tool that put each file in place as soon as
// it was ready could leave a new image beside the old list.
TEST(ToolOutputs, AtlasPairIsWrittenWholeOrNotAtAll) {
    varn_test::ScratchDir dir;
    // Many tiny frames with long names: a small image, a large property list.
    for (int i = 0; i < 40; ++i) writeFrame(dir.file("fr/" + std::string(150, 'f') + std::to_string(100 + i) + ".png"), 1, 1, 50);
    // This run has no limit and leaves the old pair that the limited run must keep.
    ToolRun first = runTool("varn-atlas", q(dir.file("fr")) + " " + q(dir.file("out")));
    ASSERT_EQ(first.status, 0) << first.output;
    const size_t limit = 8192;
    // The limit has to fall between the two sizes, or the limited run would fail on the other file
    // or not fail at all. Each name is 150 + 3 + 4 = 157 bytes, so 40 names alone bring 6280 bytes
    // to the list; its markup has to carry it past 8192.
    ASSERT_LT(varn_test::readFile(dir.file("out/actor.png")).size(), limit);
    ASSERT_GT(varn_test::readFile(dir.file("out/actor.plist")).size(), limit);
    // Without a new frame the second atlas could equal the first, and an image replaced by mistake
    // would look untouched. The snapshot comes after this write because the frame is itself a
    // change to the tree.
    writeFrame(dir.file("fr/" + std::string(150, 'f') + "999.png"), 2, 2, 90);  // a different atlas
    const auto before = treeOf(dir.path());
    // The pair exists already, so --force is needed to get past that refusal and reach the
    // writing.
    ToolRun r = runToolWithFileLimit("varn-atlas", "--force " + q(dir.file("fr")) + " " + q(dir.file("out")), limit);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("actor.plist: cannot write: File too large; nothing written"), std::string::npos) << r.output;
    EXPECT_TRUE(treeOf(dir.path()) == before) << "the image was replaced without its property list";
}

// The test works in three steps on one font: refusals, a page that cannot be written, then a
// character without a glyph. The first two need the f.fnt and f_0.png made at the start.
TEST(ToolOutputs, FontRefusalsChangeNothingAndTheFontIsWrittenWhole) {
    varn_test::ScratchDir dir;
    // The font is copied so that the case which aims the output at the font itself puts a scratch
    // file at risk, not the system's.
    dir.write("font.ttf", varn_test::readFile(kFont));
    dir.write("chars.txt", "ABCD");
    // The literal is split because C is a hex digit, and "\xffC" would be read as one escape. The
    // byte 0xFF cannot occur in UTF-8; it stands at offset 2, after A and B, which is the offset
    // the refusal must name.
    dir.write("bad.txt", "AB\xff" "C");
    const std::string font = q(dir.file("font.ttf"));
    ToolRun made = runTool("varn-font", font + " --chars " + q(dir.file("chars.txt")) + " --size 20 -o " + q(dir.file("out/f.fnt")));
    ASSERT_EQ(made.status, 0) << made.output;
    // Three cases pass --force, so what refuses them is the rule on inputs or the bad text, not an
    // existing file. The case without it is the one that tests the existing file.
    expectRefusals(dir.path(), {
        {"over the font", "varn-font", font + " --chars " + q(dir.file("chars.txt")) + " --size 20 --force -o " + font,
         "font.ttf: is an input of this run"},
        {"over the characters", "varn-font",
         font + " --chars " + q(dir.file("chars.txt")) + " --size 20 --force -o " + q(dir.file("chars.txt")),
         "chars.txt: is an input of this run"},
        {"an existing font", "varn-font", font + " --chars " + q(dir.file("chars.txt")) + " --size 20 -o " + q(dir.file("out/f.fnt")),
         "f.fnt: exists already"},
        {"not UTF-8", "varn-font", font + " --chars " + q(dir.file("bad.txt")) + " --size 20 --force -o " + q(dir.file("out/f.fnt")),
         "bad.txt: not UTF-8 at byte 2; nothing written"},
    });
    // The page cannot be written: the old .fnt and page both stay.
    const size_t limit = 1024;
    // Here it is the image that must be too large and the text file that fits, the reverse of the
    // atlas test. Should the font or size change, these two checks tell whether 1024 still lies
    // between them.
    ASSERT_LT(varn_test::readFile(dir.file("out/f.fnt")).size(), limit);
    ASSERT_GT(varn_test::readFile(dir.file("out/f_0.png")).size(), limit);
    // One more character makes the new font differ from the old one, so a .fnt replaced without
    // its page cannot pass as unchanged.
    dir.write("chars.txt", "ABCDE");
    const auto before = treeOf(dir.path());
    ToolRun full = runToolWithFileLimit(
        "varn-font", font + " --chars " + q(dir.file("chars.txt")) + " --size 20 --force -o " + q(dir.file("out/f.fnt")), limit);
    EXPECT_EQ(full.status, 1) << full.output;
    EXPECT_NE(full.output.find("f_0.png: cannot write: File too large; nothing written"), std::string::npos) << full.output;
    EXPECT_TRUE(treeOf(dir.path()) == before) << "a page replaced without its .fnt";

    // A character the font lacks: a warning, and no box baked for it.
    dir.write("cjk.txt", "A\xe4\xb8\xad" "B");
    // The three bytes after A are U+4E2D in UTF-8. The output goes to a folder of its own, so no
    // earlier file is in the way and --force is not needed.
    ToolRun lacking = runTool("varn-font", font + " --chars " + q(dir.file("cjk.txt")) + " --size 20 -o " + q(dir.file("cjk/f.fnt")));
    // A missing glyph is a warning, so the run still exits 0 and writes the font with the
    // characters it has.
    EXPECT_EQ(lacking.status, 0) << lacking.output;
    EXPECT_NE(lacking.output.find("warning: " + dir.file("font.ttf") + " has no glyph for U+4E2D (byte 1 of"), std::string::npos)
        << lacking.output;
    const std::string fnt = varn_test::readFile(dir.file("cjk/f.fnt"));
    // The space after the number matters: without it "char id=65" would also match an id such as
    // 650. Id 20013 is 0x4E2D in decimal, the character the warning named.
    EXPECT_NE(fnt.find("char id=65 "), std::string::npos) << fnt;
    EXPECT_EQ(fnt.find("char id=20013 "), std::string::npos) << fnt;
}

// Each case breaks one thing in an otherwise sound actor. The refusal must give the full path of
// the key, then the reason, and a byte offset at which that key really stands in the text.
TEST(ToolOutputs, Json2xaniNamesTheKeyAndByteOfEachProblem) {
    varn_test::ScratchDir dir;
    // Builds an actor with one part "p", one action "w" of 5 frames and one sub-action "s". The
    // node text goes after the part's name and the tracks text after the track of "p", so each has
    // to start with a comma; the frames text fills the array of "p".
    auto actor = [](const std::string& node, const std::string& frames, const std::string& tracks = "") {
        return R"({"ver":"1.0","fps":20,"type":"ani","arm":{"name":"a","nodes":[{"name":"p")" + node +
               R"(}]},"ani":{"actions":{"w":{"name":"w","fr":5,"data":{"p":[)" + frames + "]" + tracks +
               R"(}}}},"ani_sub":{"s":{"name":"s","fr":1}}})";
    };
    // The key is the whole path as the tool prints it, with array indexes from 0; the reason is a
    // fragment of the message.
    const struct {
        const char* what;
        std::string json;
        const char* key;
        const char* reason;
    } cases[] = {
        {"text for a number", actor(R"(,"x":"notanumber")", R"({"fi":0})"), "arm.nodes[0].x", "is not a number"},
        {"a float out of range", actor(R"(,"x":1.79e308)", R"({"fi":0})"), "arm.nodes[0].x", "out of the range of a float"},
        {"a large whole number", actor(R"(,"cX":1223222231040)", R"({"fi":0})"), "arm.nodes[0].cX", "beyond 32 bits"},
        {"true for a number", actor(R"(,"z":true)", R"({"fi":0})"), "arm.nodes[0].z", "a true/false where a number must be"},
        {"a negative frame", actor("", R"({"fi":-1})"), "ani.actions.w.data.p[0].fi", "a negative frame index"},
        {"a frame past the action", actor("", R"({"fi":0},{"fi":5})"), "ani.actions.w.data.p[1].fi", "is past the action's 5 frames"},
        {"an unknown part", actor("", R"({"fi":0})", R"(,"ghost":[{"fi":0}])"), "ani.actions.w.data.ghost", "no part of this name"},
        {"an unknown sub-action", actor("", R"({"fi":0,"sub":"nope"})"), "ani.actions.w.data.p[0].sub", "no sub-action \"nope\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("a/actor.json", c.json);
        ToolRun r = runTool("varn-xani", "json2xani " + q(dir.file("a")));
        EXPECT_EQ(r.status, 1) << r.output;
        // The closing quote and colon are part of the search, so a longer path that merely starts
        // with this key does not count.
        const std::string key = std::string("key \"") + c.key + "\": ";
        const size_t at = r.output.find(key);
        ASSERT_NE(at, std::string::npos) << r.output;
        // The search starts at the key, so the reason must follow it and cannot come from an
        // earlier line of output.
        EXPECT_NE(r.output.find(c.reason, at), std::string::npos) << r.output;
        // "at byte N" is where the key stands in the text.
        const size_t bytePos = r.output.rfind("at byte ", at);
        // The search ran backwards from the key, so this is the nearest "at byte" before it.
        // Adding 8 skips the length of "at byte ", and stoul stops at the first character that is
        // not a digit.
        ASSERT_NE(bytePos, std::string::npos) << r.output;
        const size_t offset = std::stoul(r.output.substr(bytePos + 8));
        // Cuts the path down to the name as it is spelled in the JSON: "arm.nodes[0].x" gives "x",
        // and "ani.actions.w.data.ghost" gives "ghost".
        const std::string last = std::string(c.key).substr(std::string(c.key).find_last_of(".]") + 1);
        // The offset must point at the opening quote of the key. For "x" that means comparing
        // three bytes, the name and its two quotes, which is where the size plus 2 comes from.
        EXPECT_EQ(c.json.compare(offset, last.size() + 2, "\"" + last + "\""), 0) << "offset " << offset << ": " << r.output;
        EXPECT_EQ(::access(dir.file("a/actor.xani").c_str(), F_OK), -1);
    }
    // The same actor, sound, converts.
    dir.write("a/actor.json", actor("", R"({"fi":0,"sub":"s"},{"fi":4})"));
    // Frame 4 is the last of 5 and "s" is a known sub-action, so this is the nearest sound
    // neighbour of the refused cases: frame 5 and "nope" fail, these do not.
    ToolRun ok = runTool("varn-xani", "--quiet json2xani " + q(dir.file("a")));
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_EQ(ok.output, "");
}

// A large float written without a decimal point would read back as an integer, and json2xani
// refuses whole numbers beyond 32 bits, as the test above shows. The tool's own output could then
// not be converted back.
TEST(ToolOutputs, Xani2jsonWritesLargeWholeFloatsAsDecimals) {
    varn_test::ScratchDir dir;
    // The values have a decimal point or an exponent, so json2xani takes them as floats; the same
    // cX without the point is refused above. Both node values are exact as floats, the second
    // being minus 2 to the power 32.
    dir.write("a/actor.json", R"({"ver":"1.0","fps":20,"type":"ani","arm":{"name":"a","nodes":[{"name":"p","cX":1223222231040.0,"x":-4294967296.0}]},
        "ani":{"actions":{"w":{"name":"w","fr":1,"data":{"p":[{"fi":0,"cX":3e10}]}}}},"ani_sub":{}})");
    ASSERT_EQ(runTool("varn-xani", "json2xani " + q(dir.file("a"))).status, 0);
    ToolRun r = runTool("varn-xani", "xani2json " + q(dir.file("a/actor.xani")) + " -o " + q(dir.file("b")));
    ASSERT_EQ(r.status, 0) << r.output;
    rapidjson::Document doc;
    doc.Parse(varn_test::readFile(dir.file("b/actor.json")).c_str());
    // Stops here on bad JSON, since the lookups below need the members to be there. The references
    // they return point into doc, which has to outlive them.
    ASSERT_FALSE(doc.HasParseError());
    const rapidjson::Value& node = doc["arm"]["nodes"][0];
    const rapidjson::Value& frame = doc["ani"]["actions"]["w"]["data"]["p"][0];
    // 3e10 has no exact float: the nearest is 30000001024. The expected value therefore goes
    // through 3e10f, as the stored value did.
    const struct {
        const rapidjson::Value& value;
        double expected;
    } values[] = {{node["cX"], 1223222231040.0}, {node["x"], -4294967296.0}, {frame["cX"], double(3e10f)}};
    for (const auto& v : values) {
        // RapidJSON calls a number a double when its text has a fraction or an exponent, or is too
        // large for 64 bits. These values would fit in 64 bits, so the check fails if the point is
        // left out.
        EXPECT_TRUE(v.value.IsDouble()) << v.expected << ": an integer to a JSON reader";
        // Both sides are narrowed to float, so the text may carry fewer digits than a double needs
        // as long as it gives back the same float.
        EXPECT_EQ(float(v.value.GetDouble()), float(v.expected));
    }
}

}  // namespace
