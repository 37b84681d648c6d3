// varn-atlas --effect: an effect folder made from frame images, read back by
// the game's own reader and the engine's sprite-frame cache.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "ani/ComEffectParserJson.h"
#include "ani/ToolRunner.h"
#include "engine/image/Image.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "support/TestSupport.h"

namespace {

// Runs varn-atlas on PNG frames written by the test and checks the effect folder it makes, first
// as raw JSON and then through the game's parser and the sprite-frame cache. Wrong command lines
// and a missing input folder are checked by exit status and message. Parser and cache keep their
// data in shared objects, so TearDown empties both, or one test's frames could satisfy another's
// lookups.
class EffectTool : public ::testing::Test {
protected:
    void TearDown() override {
        an::ComEffectParserJson::eff_datas().clear();
        engine::SpriteFrameCache::instance().removeSpriteFrames();
    }
    void frame(const std::string& name, int w, int h) {
        // Four bytes per pixel, so a 4 by 6 frame takes 96 bytes.
        std::vector<uint8_t> rgba(static_cast<size_t>(w * h) * 4, 200);
        ASSERT_TRUE(engine::savePNG(scratch.file("frames/" + name), rgba.data(), w, h, 4, false));
    }
    varn_test::ScratchDir scratch;
};

TEST_F(EffectTool, MakesAnEffectFolderFromFrames) {
    scratch.write("frames/notes.txt", "not a frame");
    // Written out of name order and in different sizes; the list in eff.json must still run from
    // b_00 to b_02.
    frame("b_01.png", 8, 8);
    frame("b_00.png", 4, 6);
    frame("b_02.png", 10, 3);
    ani_test::ToolRun run = ani_test::runTool(
        "varn-atlas", "--effect --fps 12 --blend add --name spark '" + scratch.file("frames") + "' '" +
                          scratch.file("fx/spark") + "'");
    ASSERT_EQ(run.status, 0) << run.output;

    rapidjson::Document doc;
    const std::string text = varn_test::readFile(scratch.file("fx/spark/eff.json"));
    doc.Parse(text.c_str());
    ASSERT_TRUE(doc.IsObject()) << text;
    const rapidjson::Value& ani = doc["ani_s"];
    ASSERT_TRUE(ani["imgs"].IsArray());
    // Fatal, because the indexing below needs three entries. It also shows that notes.txt was left
    // out.
    ASSERT_EQ(ani["imgs"].Size(), 3u);
    EXPECT_STREQ(ani["imgs"][0].GetString(), "b_00.png");
    EXPECT_STREQ(ani["imgs"][2].GetString(), "b_02.png");
    EXPECT_EQ(ani["fr"].GetInt(), 3);
    EXPECT_STREQ(ani["name"].GetString(), "spark");
    EXPECT_EQ(doc["fps"].GetInt(), 12);
    EXPECT_STREQ(doc["blend"].GetString(), "add");

    an::tagComEffData* data = an::ComEffectParserJson::Parser(scratch.file("fx/spark"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->fr, 3);
    EXPECT_EQ(data->blend, "add");
    engine::SpriteFrameCache& frames = engine::SpriteFrameCache::instance();
    // The parser yields frame names; the cache can resolve them only once the plist is loaded.
    frames.addSpriteFramesWithFile(scratch.file("fx/spark/eff.plist"));
    for (const std::string& name : data->imgs) EXPECT_NE(frames.getSpriteFrameByName(name), nullptr) << name;
}

TEST_F(EffectTool, RefusesBadOptionsAndEmptyFolders) {
    // One valid frame, so that the rows using this folder fail for their arguments and not for
    // lack of input.
    frame("a.png", 4, 4);
    const std::string io = " '" + scratch.file("frames") + "' '" + scratch.file("out") + "'";
    const struct {
        std::string args;
        int status;
        const char* message;
    } cases[] = {
        {"--effect --fps 0" + io, 2, "--fps 0: not a frame rate"},
        {"--effect --blend glow" + io, 2, "--blend glow: not one of normal, add, overlay"},
        {"--effect --shine" + io, 2, "unknown option --shine"},
        {"--effect" + io + " extra.png", 2, "usage: varn-atlas"},
        {"--effect '" + scratch.file("none") + "' '" + scratch.file("out") + "'", 1, "cannot read"},
        {"--help", 0, "--effect"},
    };
    for (const auto& c : cases) {
        ani_test::ToolRun run = ani_test::runTool("varn-atlas", c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.args << "\n" << run.output;
    }
    // Empty text means that no run, refused or help, left an effect file with content behind.
    EXPECT_TRUE(varn_test::readFile(scratch.file("out/eff.json")).empty());
}

}  // namespace
