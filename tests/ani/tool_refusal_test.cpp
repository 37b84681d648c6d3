// varn-xani refusing what it must not do silently: replacing a hand-written
// file, dropping a text the runtime cannot hold; its refusals say where.
#include <gtest/gtest.h>

#include <string>

#include "AniTestSupport.h"
#include "ToolRunner.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"
#include "support/TestSupport.h"

using namespace ani_test;

namespace {

ToolRun xani(const std::string& args) { return runTool("varn-xani", args); }

// Source and output share one folder here, so each direction finds a file of the other format
// already in its place.
TEST(ToolRefusal, AConversionKeepsAnExistingOutputUnlessForced) {
    varn_test::ScratchDir dir;
    // The input is a sound file, so nothing but the hand-written actor.json can stop the
    // conversion.
    dir.write("a/actor.xani", varn_test::readFile(dataDir("hero") + "/actor.xani"));
    dir.write("a/actor.json", "hand-written");
    ToolRun kept = xani("xani2json '" + dir.file("a") + "'");
    EXPECT_EQ(kept.status, 1);
    EXPECT_NE(kept.output.find(dir.file("a/actor.json") + ": exists already (pass --force to replace it); nothing written"),
              std::string::npos)
        << kept.output;
    EXPECT_EQ(varn_test::readFile(dir.file("a/actor.json")), "hand-written");
    ToolRun forced = xani("xani2json --force '" + dir.file("a") + "'");
    EXPECT_EQ(forced.status, 0) << forced.output;
    // The part name from the animation proves that the file now holds the converted data and was
    // not just emptied.
    EXPECT_NE(varn_test::readFile(dir.file("a/actor.json")).find("\"hero\""), std::string::npos);

    // After the forced run actor.json is real JSON and actor.xani is still there, so the
    // conversion back meets an existing output in its turn.
    EXPECT_EQ(xani("json2xani '" + dir.file("a") + "'").status, 1) << "the other way too";
    EXPECT_EQ(xani("--help").status, 0);
    // rfind with position 0 can match at the start and nowhere else, so this is a test for a
    // prefix.
    EXPECT_EQ(xani("--version").output.rfind("varn-xani 0.", 0), 0u);
}

// The long names are made from the hero fixture so that everything else in the file stays valid
// and the length alone decides.
TEST(ToolRefusal, RefusalsNameTheTextTheKeyOrTheByte) {
    varn_test::ScratchDir dir;
    // The hero with a node name of the given length.
    const std::string hero = heroWithoutTolerances();
    // The 1 moves from the opening quote to the first byte of the name, the offset the refusal
    // gives. If the name were not found, npos + 1 would wrap round to 0, which the next line
    // catches.
    const size_t at = hero.find("\"body\"") + 1;
    ASSERT_NE(at, 0u);
    // Every "body" is renamed, since a track whose part does not exist would be refused for that
    // instead. The 4 is the length of the old name; the next search starts past the new name and
    // its two quotes, at p + length + 2.
    auto withName = [&](size_t length) {  // the part and its track
        std::string json = hero;
        for (size_t p = json.find("\"body\""); p != std::string::npos; p = json.find("\"body\"", p + length + 2))
            json.replace(p + 1, 4, std::string(length, 'n'));
        return json;
    };
    // Offsets count from 0. In the second case the opening brace and "ver" take 13 bytes, "fps" 9
    // and "type" 13, so the stray closing brace stands at 35. In the last case the key "fps"
    // follows those first 13 bytes.
    const struct {
        std::string json;
        std::string message;
    } cases[] = {
        {withName(65536), "refused: a text of 65536 bytes at byte " + std::to_string(at) + " is longer than the 65,535"},
        {R"({"ver":"1.0","fps":24,"type":"ani",})", "malformed JSON at byte 35"},
        {R"({"ver":"1.0","type":"ani"})", "the key \"fps\" is missing"},
        {R"({"ver":"1.0","fps":"24","type":"ani"})", "the key \"fps\" at byte 13 is not a whole number"},
    };
    for (const auto& c : cases) {
        dir.write("b/actor.json", c.json);
        ToolRun r = xani("json2xani '" + dir.file("b") + "'");
        EXPECT_EQ(r.status, 1) << r.output;
        // The output is cut to 400 characters because these inputs hold a name of 65,536 bytes,
        // which could flood the log if a message quoted it.
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output.substr(0, 400);
        EXPECT_TRUE(varn_test::readFile(dir.file("b/actor.xani")).empty());
    }
    // 65,535 bytes are still a text.
    dir.write("b/actor.json", withName(65535));
    // The longest text that is accepted, one byte below the first case above, so the limit is
    // checked from both sides.
    ToolRun longest = xani("json2xani '" + dir.file("b") + "'");
    EXPECT_EQ(longest.status, 0) << longest.output.substr(0, 400);
}

}  // namespace

namespace {

// A frame PNG of one colour.
void writeFrame(const std::string& path, int width, int height, uint8_t red) {
    // The buffer starts as zeros, so green and blue stay 0 and only red and alpha are set; full
    // alpha makes each pixel opaque.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = red;
        pixels[i + 3] = 255;
    }
    ASSERT_TRUE(engine::savePNG(path, pixels.data(), width, height, 4, false));
}

// Both halves keep one rule: when an atlas cannot be finished, neither of its files appears or
// changes.
TEST(AtlasTool, StaysWithinTheTextureLimitTakesUpperCaseNamesAndWritesAPair) {
    varn_test::ScratchDir dir;
    // Twenty 1500 x 1000 frames stack up taller than any texture the
    // runtime makes: refused before anything is written.
    for (int i = 0; i < 20; ++i) writeFrame(dir.file("big/f" + std::to_string(100 + i) + ".png"), 1500, 1000, 200);
    // Stacked, the frames need 20 x 1000 = 20,000 rows, more than 16384. Their area would fit: ten
    // frames side by side are 15,000 pixels wide. The case therefore rests on how the tool places
    // frames, and a packer that set them in columns would need bigger frames here.
    ToolRun big = runTool("varn-atlas", "'" + dir.file("big") + "' '" + dir.file("out") + "'");
    EXPECT_EQ(big.status, 1) << big.output;
    EXPECT_NE(big.output.find("larger than the 16384x16384 pixels the runtime loads; nothing written"),
              std::string::npos)
        << big.output;
    EXPECT_TRUE(varn_test::readFile(dir.file("out/actor.png")).empty());

    // The upper-case ending must count as a PNG; the output has to say 2 frames, so a skipped file
    // would show.
    writeFrame(dir.file("small/A.PNG"), 8, 8, 10);
    writeFrame(dir.file("small/b.png"), 4, 4, 20);
    ToolRun small = runTool("varn-atlas", "'" + dir.file("small") + "' '" + dir.file("out") + "'");
    ASSERT_EQ(small.status, 0) << small.output;
    EXPECT_NE(small.output.find("2 frames"), std::string::npos) << small.output;
    const std::string plist = varn_test::readFile(dir.file("out/actor.plist"));
    // The key keeps the file's own spelling, since a lookup by a changed name would not find the
    // frame.
    EXPECT_NE(plist.find("<key>A.PNG</key>"), std::string::npos) << plist;
    const std::string image = varn_test::readFile(dir.file("out/actor.png"));

    // The property list cannot be written: the image stays the old one.
    writeFrame(dir.file("small/c.png"), 4, 4, 30);
    // A folder in the place of the property list cannot be replaced by a file, even with --force.
    // It blocks the second file of the pair while the image next to it could be overwritten.
    engine::FileUtils::createDirectory(dir.file("out2/actor.plist"));
    dir.write("out2/actor.png", "old image");
    ToolRun blocked = runTool("varn-atlas", "--force '" + dir.file("small") + "' '" + dir.file("out2") + "'");
    EXPECT_EQ(blocked.status, 1) << blocked.output;
    EXPECT_NE(blocked.output.find("actor.plist: a folder is there; nothing written"), std::string::npos) << blocked.output;
    // The old text must still be there, because a new image beside a list that was never written
    // would be half a pair.
    EXPECT_EQ(varn_test::readFile(dir.file("out2/actor.png")), "old image");
    EXPECT_EQ(runTool("varn-atlas", "--version").output.rfind("varn-atlas 0.", 0), 0u);
}

}  // namespace
