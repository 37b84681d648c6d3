// varn-run's outputs are refused before the game runs: never over the
// game's own files (even with --force), never over a file that is not an
// earlier output of the same kind unless --force; an earlier output of
// the same kind is replaced. (--record, the window session, has no
// headless run.)
#include <gtest/gtest.h>

#include <string>

#include "ScriptedGame.h"

namespace {

const char* const kStartupScript = R"(
function onGameStart()
    print("game started")
    Director:getInstance():runWithScene(Scene:create())
end
)";

struct Output {
    const char* option;
    const char* prefix;  // of the value, before the file
    bool anyFileIsItsOwn;  // the folded stacks have no heading of their own
};

const Output kOutputs[] = {
    {"--screenshot", "", false}, {"--screenshot-at", "1:", false}, {"--trace", "", false},
    {"--lua-profile", "", true},
};

TEST(RunnerOutputs, RefusedOverTheGameAndOverForeignFilesAndReplacedWhenTheirOwn) {
    varn_test::ScriptedGame game;
    ASSERT_TRUE(game.write(kStartupScript));
    const std::string version = game.read(game.file("game/assets/version"));
    const std::string foreign = game.file("notes.txt");
    size_t checked = 0;
    for (const Output& out : kOutputs) {
        SCOPED_TRACE(out.option);
        const std::string option = std::string(out.option) + " " + out.prefix;
        std::string output;
        EXPECT_EQ(game.run("--frames 2 --force " + option + game.file("game/assets/version"), &output), 2) << output;
        EXPECT_NE(output.find(std::string("varn-run: ") + out.option + " "), std::string::npos) << output;
        EXPECT_EQ(game.read(game.file("game/assets/version")), version);

        game.dir.write("notes.txt", "keep me");
        output.clear();
        const int code = game.run("--frames 2 " + option + foreign, &output);
        if (out.anyFileIsItsOwn) {
            EXPECT_EQ(code, 0) << output;
        } else {
            EXPECT_EQ(code, 2) << output;
            EXPECT_NE(output.find(std::string("varn-run: ") + out.option + " "), std::string::npos) << output;
            EXPECT_EQ(game.read(foreign), "keep me");
            output.clear();
            EXPECT_EQ(game.run("--frames 2 --force " + option + foreign, &output), 0) << output;
            EXPECT_NE(game.read(foreign), "keep me");
        }
        ++checked;
    }
    EXPECT_EQ(checked, sizeof kOutputs / sizeof kOutputs[0]);

    // Every output once, then again over the files of the first run.
    std::string all;
    for (const Output& out : kOutputs)
        all += std::string(" ") + out.option + " " + out.prefix + game.file(std::string("out") + out.option);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        std::string output;
        EXPECT_EQ(game.run("--frames 2" + all, &output), 0) << output;
        EXPECT_NE(output.find("game started"), std::string::npos) << output;
    }
}

}  // namespace
