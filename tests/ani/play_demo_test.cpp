// The demo's actors as a user sees them: varn-run draws the prepared demo
// headless, and the screenshot shows the knights (packed into data.pkg by the
// build from samples/demo-actors) at their places: a walking one in its blue
// tunic, and the striking one with the gold helmet of equipment variant 2.
#include <gtest/gtest.h>

#include <unistd.h>

#include "ToolRunner.h"
#include "engine/image/Image.h"
#include "support/TestSupport.h"

namespace {

std::string buildDir() {
    std::string tools = ani_test::toolPath("");
    tools.pop_back();                           // <build>/tools/
    return tools.substr(0, tools.rfind('/'));  // <build>
}

}  // namespace

TEST(Demo, ScreenshotShowsTheKnights) {
    const std::string runner = buildDir() + "/runner/varn-run";
    ASSERT_EQ(access(runner.c_str(), X_OK), 0) << "build varn-run first (the whole build): " << runner;
    varn_test::ScratchDir scratch;
    const std::string shot = scratch.file("demo.png");
    const std::string command = varn_test::targetCommand(runner) + " '" + buildDir() + "/samples/demo' --headless --size 568x320" +
                                " --frames 30 --fixed-dt 0.02 --screenshot '" + shot + "' --writable '" +
                                scratch.file("writable") + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[4096];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, got);
    ASSERT_EQ(::pclose(pipe), 0) << output;
    engine::Image image;
    ASSERT_TRUE(engine::loadImageFile(shot, &image, nullptr)) << output;
    auto at = [&](int x, int y) { return &image.pixels[size_t(y * image.width + x) * 4]; };
    // Design (170, 260): the first knight's tunic (half size, rows from the top).
    const uint8_t* tunic = at(85, 190);
    EXPECT_GT(tunic[2], 150);
    EXPECT_LT(tunic[0], 150);
    // Design (637, 324): the striker's helmet, gold (the red one has little green).
    const uint8_t* helmet = at(318, 158);
    EXPECT_GT(helmet[0], 200);
    EXPECT_GT(helmet[1], 150);
    EXPECT_LT(helmet[2], 120);
}
