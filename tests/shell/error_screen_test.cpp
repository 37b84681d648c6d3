// The error screen: a Lua error stops the game behind a full-screen panel
// (message and traceback), the key R reloads the scripts and the game draws
// again; an error in every frame of the game's drawing keeps the panel up.
#include <gtest/gtest.h>

#include <string>

#include "ScriptedGame.h"
#include "engine/image/Image.h"

namespace {

// Frame 3 raises from a scheduled handler; after a reload the frame count
// is past 3, so the game runs on. The scene is plain blue.
const char* const kStartupScript = R"(
local function explode() error("the boss fight broke") end
function onGameStart()
    print("game started")
    local scene = Scene:create()
    local sky = DrawNode:create()
    sky:drawSolidRect(Point:new(0, 0), Point:new(1136, 640), Color4F:new(0, 0, 1, 1))
    scene:addChild(sky)
    Director:getInstance():runWithScene(scene)
    Director:getInstance():getScheduler():scheduleScriptFunc(function()
        if Director:getInstance():getTotalFrames() == 3 then explode() end
    end, 0, false)
end
)";

// The pixel in the frame's bottom-left corner (the panel's margin).
std::vector<uint8_t> corner(const std::string& png) {
    engine::Image image;
    std::string error;
    if (!engine::loadImageFile(png, &image, &error) || image.empty()) return {};
    const size_t at = (size_t(image.height - 1) * image.width) * image.channels;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

TEST(ErrorScreen, ShowsTheErrorAndReloadsOnR) {
    varn_test::ScriptedGame game;
    ASSERT_TRUE(game.write(kStartupScript));
    game.dir.write("events", "8 key r\n");
    std::string output;
    const int code = game.run("--frames 12 --error-screen --events " + game.file("events") + " --screenshot-at 2:" +
                                  game.file("before.png") + " --screenshot-at 5:" + game.file("error.png") +
                                  " --screenshot-at 11:" + game.file("after.png"),
                              &output);
    ASSERT_EQ(code, 0) << output;
    EXPECT_NE(output.find("a Lua error stopped the game (R reloads): su:2: the boss fight broke"), std::string::npos)
        << output;
    const std::vector<uint8_t> blue{0, 0, 255}, panel{77, 13, 15};
    EXPECT_EQ(corner(game.file("before.png")), blue);
    EXPECT_EQ(corner(game.file("error.png")), panel) << "the panel covers the frame";
    EXPECT_EQ(corner(game.file("after.png")), blue) << "R reloaded the scripts";
    size_t starts = 0;
    for (size_t at = output.find("game started"); at != std::string::npos; at = output.find("game started", at + 1))
        ++starts;
    EXPECT_EQ(starts, 2u) << output;
}

TEST(ErrorScreen, HeadlessRunsWithoutItKeepDrawingTheGame) {
    varn_test::ScriptedGame game;
    ASSERT_TRUE(game.write(kStartupScript));
    std::string output;
    ASSERT_EQ(game.run("--frames 6 --screenshot-at 5:" + game.file("frame.png"), &output), 0) << output;
    EXPECT_EQ(output.find("R reloads"), std::string::npos) << output;
    EXPECT_EQ(corner(game.file("frame.png")), (std::vector<uint8_t>{0, 0, 255}));
    std::string stopped;
    EXPECT_EQ(game.run("--frames 6 --error-screen --exit-on-lua-error", &stopped), 8) << stopped;
}

// What the game's start raises shows on the panel too, once the frames
// begin.
TEST(ErrorScreen, ShowsAnErrorOfTheGamesStart) {
    varn_test::ScriptedGame game;
    ASSERT_TRUE(game.write(R"(
function onGameStart()
    local scene = Scene:create()
    local sky = DrawNode:create()
    sky:drawSolidRect(Point:new(0, 0), Point:new(1136, 640), Color4F:new(0, 0, 1, 1))
    scene:addChild(sky)
    Director:getInstance():runWithScene(scene)
    error("no save game")
end
)"));
    std::string output;
    ASSERT_EQ(game.run("--frames 3 --error-screen --screenshot-at 1:" + game.file("start.png"), &output), 0) << output;
    EXPECT_NE(output.find("a Lua error stopped the game (R reloads): su:8: no save game"), std::string::npos) << output;
    EXPECT_EQ(corner(game.file("start.png")), (std::vector<uint8_t>{77, 13, 15})) << "the panel, not the game";

    // A start-up script that fails before it defines onGameStart ends the
    // run: nothing offers to reload.
    ASSERT_TRUE(game.write("error('no entry point')\n"));
    std::string ended;
    EXPECT_EQ(game.run("--frames 3 --error-screen", &ended), 5) << ended;
    EXPECT_NE(ended.find("su:1: no entry point"), std::string::npos) << ended;
    EXPECT_EQ(ended.find("R reloads"), std::string::npos) << ended;
}

}  // namespace
