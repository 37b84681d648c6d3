// varn-run as a user starts it: the demo headless with a screenshot, and
// the errors for what is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "engine/image/Image.h"
#include "engine/label/BMFontConfiguration.h"
#include "engine/label/LabelBMFont.h"
#include "support/TestSupport.h"

namespace render_test {
namespace {

// The build tree beside this test executable (build/<preset>/tests/test_render):
// varn-run in runner/, the prepared demo in samples/demo.
std::string buildDir() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string exe(path, size_t(n));
    std::string tests = exe.substr(0, exe.find_last_of('/'));
    return tests.substr(0, tests.find_last_of('/'));
}
const std::string kRunner = buildDir() + "/runner/varn-run";
const std::string kDemo = buildDir() + "/samples/demo";

struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output and error
};

RunResult runCommand(const std::string& commandLine) {
    RunResult r;
    std::string command = commandLine + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 512> buf;
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) r.output.append(buf.data(), n);
    int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

RunResult run(const std::string& arguments) { return runCommand(kRunner + " " + arguments); }

TEST(Runner, RunsTheDemoHeadlessAndWritesTheScreenshot) {
    ASSERT_EQ(access(kRunner.c_str(), X_OK), 0) << "build varn-run first (the whole build): " << kRunner;
    varn_test::ScratchDir scratch;
    std::string shot = scratch.file("shots/demo.png");
    RunResult r = run(kDemo + " --headless --size 568x320 --frames 30 --fixed-dt 0.02" +
                      " --screenshot " + shot + " --writable " + scratch.file("writable"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("screenshot written to " + shot), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("DesignResolution 1136x640"), std::string::npos) << r.output;
    engine::Image image;
    ASSERT_TRUE(engine::loadImageFile(shot, &image, nullptr));
    EXPECT_EQ(image.width, 568);
    EXPECT_EQ(image.height, 320);
    // The gem on the left (design 80, 140 → pixels 40, 250 from the top) is
    // red on its left half and white on its right: the scene was drawn, upright.
    auto at = [&](int x, int y) { return &image.pixels[size_t(y * image.width + x) * 4]; };
    const uint8_t* left = at(32, 250);
    const uint8_t* right = at(48, 250);
    EXPECT_GT(left[0], 200);
    EXPECT_LT(left[1], 120);
    EXPECT_GT(right[1], 200);
    EXPECT_GT(right[2], 200);
    // The button (design 70, 505) is blue; the stripes of the clipped panel
    // (a disc of radius 46 around design 62, 300) show inside it only.
    const uint8_t* button = at(35, 67);
    EXPECT_GT(button[2], 120);
    EXPECT_LT(button[0], 100);
    auto orange = [&](int designX0, int designX1) {
        int count = 0;
        for (int dx = designX0; dx < designX1; dx += 2)
            for (int dy = 310; dy < 330; dy += 2) {
                const uint8_t* p = at(dx / 2, (640 - dy) / 2);
                count += p[0] > 200 && p[2] < 100;
            }
        return count;
    };
    EXPECT_GT(orange(30, 94), 10);
    EXPECT_EQ(orange(112, 126), 0);
    // The bitmap counter (a font baked by varn-font, read from data.pkg) is
    // green at the top left.
    int green = 0;
    for (int dx = 24; dx < 140; dx += 2)
        for (int dy = 594; dy < 620; dy += 2) {
            const uint8_t* p = at(dx / 2, (640 - dy) / 2);
            green += p[1] > 200 && p[0] < 170;
        }
    EXPECT_GT(green, 10);
}

TEST(Runner, ReportsWhatIsMissingWithANonZeroExit) {
    varn_test::ScratchDir scratch;
    scratch.write("empty-game/assets/version", "<conf/>");
    struct Case {
        std::string arguments;
        int exitCode;
        std::string message;
    };
    const Case cases[] = {
        {scratch.file("no-such-folder") + " --headless", 2, "game folder not found"},
        {scratch.file("empty-game") + " --headless --writable " + scratch.file("w"), 3,
         "no start-up script \"su\""},
        {"", 2, "no game folder given"},
        {kDemo + " --frames 0", 2, "--frames wants a positive number"},
        {kDemo + " --size 12by4", 2, "--size wants WIDTHxHEIGHT"},
        {kDemo + " --fly", 2, "unknown option --fly"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        RunResult r = run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(ContentTools, TheFontBakerWritesAFontTheBitmapLabelReads) {
    const std::string tool = buildDir() + "/tools/varn-font";
    ASSERT_EQ(access(tool.c_str(), X_OK), 0) << "build varn-font first: " << tool;
    varn_test::ScratchDir scratch;
    scratch.write("chars.txt", "0123\n\xe4\xb8\xad" "0");  // repeats and line breaks do not count
    RunResult r = runCommand(tool + " /usr/share/fonts/truetype/wqy/wqy-microhei.ttc --chars " +
                             scratch.file("chars.txt") + " --size 24 -o " + scratch.file("out/digits.fnt"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    engine::BMFontConfiguration config;
    std::string error;
    ASSERT_TRUE(config.parse(varn_test::readFile(scratch.file("out/digits.fnt")), &error)) << error;
    EXPECT_EQ(config.chars.size(), 6u);  // 0 1 2 3, the ideograph and the space
    ASSERT_EQ(config.pages, std::vector<std::string>{"digits_0.png"});
    EXPECT_GT(config.lineHeight, 20);
    // The glyph rectangles hold ink in the page image, and the space none.
    engine::Image page;
    ASSERT_TRUE(engine::loadImageFile(scratch.file("out/digits_0.png"), &page, nullptr));
    for (char32_t cp : {char32_t('0'), char32_t(0x4E2D)}) {
        const engine::BMFontChar& c = config.chars.at(cp);
        int ink = 0;
        for (int y = c.y; y < c.y + c.height; ++y)
            for (int x = c.x; x < c.x + c.width; ++x) ink += page.pixels[size_t(y * page.width + x) * 4 + 3] > 128;
        EXPECT_GT(ink, 20) << uint32_t(cp);
    }
    EXPECT_EQ(config.chars.at(' ').width, 0);
    engine::LabelBMFont* label = engine::LabelBMFont::create("3210\xe4\xb8\xad", scratch.file("out/digits.fnt"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->glyphCount(), 5u);
    engine::BMFont::purgeUnused();
    // Bad input: a file that is no font, a missing character file, no arguments.
    scratch.write("not-a-font.ttf", "hello");
    r = runCommand(tool + " " + scratch.file("not-a-font.ttf") + " --chars " + scratch.file("chars.txt") +
                   " --size 24 -o " + scratch.file("bad.fnt"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("not a TrueType or OpenType font"), std::string::npos) << r.output;
    r = runCommand(tool + " /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --chars " + scratch.file("none.txt") +
                   " --size 24 -o " + scratch.file("bad.fnt"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("none.txt"), std::string::npos) << r.output;
    EXPECT_EQ(runCommand(tool).exitCode, 2);
    EXPECT_EQ(runCommand(tool + " --help").exitCode, 0);
}

TEST(Runner, AWindowWithoutADisplayIsAClearError) {
    // No display: the window cannot be made, and the run says so.
    varn_test::ScratchDir scratch;
    RunResult r = runCommand("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + kRunner +
                             " " + kDemo + " --frames 1 --writable " + scratch.file("w"));
    EXPECT_EQ(r.exitCode, 4) << r.output;
    EXPECT_NE(r.output.find("cannot make a GL context: window GL:"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace render_test
