// Screenshot comparison: the comparer's counts and difference image, and
// varn-shot-diff's answers and exit codes on a table of image pairs.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ani/ToolRunner.h"
#include "content/image/ShotDiff.h"
#include "engine/image/Image.h"
#include "support/TestSupport.h"

namespace {

// A w × h RGBA image of one colour, with pixel (x, y) set to `odd`.
engine::Image picture(int w, int h, std::vector<uint8_t> colour, int x = -1, int y = -1,
                      std::vector<uint8_t> odd = {}) {
    engine::Image image;
    image.width = w, image.height = h, image.channels = 4;
    // Pixels go in row by row from the first, four bytes each, so `colour` has to hold exactly
    // four values for the offset below to hit the right pixel.
    for (int i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), colour.begin(), colour.end());
    // The default x of -1 leaves the picture plain. Otherwise `odd` overwrites four bytes: pixel
    // (1, 2) in a picture 4 wide starts at (2 * 4 + 1) * 4 = byte 36.
    if (x >= 0) std::copy(odd.begin(), odd.end(), image.pixels.begin() + (y * w + x) * 4);
    return image;
}

TEST(ShotDiff, CountsThePixelsBeyondTheTolerance) {
    const engine::Image base = picture(4, 3, {100, 150, 200, 255});
    // A pixel counts only when a channel is off by more than the tolerance: 3 off passes at 3 and
    // counts at 2. The largest difference is reported even when it is within the tolerance. Alpha
    // is compared too, so 255 against 0 still counts at 254.
    struct Case {
        const char* name;
        engine::Image other;
        int tolerance;
        uint64_t differing;
        int largest;
    } cases[] = {
        {"identical", base, 0, 0, 0},
        {"one pixel 3 off, tolerance 3", picture(4, 3, {100, 150, 200, 255}, 1, 2, {103, 150, 200, 255}), 3, 0, 3},
        {"one pixel 3 off, tolerance 2", picture(4, 3, {100, 150, 200, 255}, 1, 2, {103, 150, 200, 255}), 2, 1, 3},
        {"alpha alone", picture(4, 3, {100, 150, 200, 255}, 0, 0, {100, 150, 200, 0}), 254, 1, 255},
        {"everything", picture(4, 3, {0, 0, 0, 255}), 10, 12, 200},
    };
    for (const Case& c : cases) {
        const content::ShotDiff diff = content::compareShots(base, c.other, c.tolerance, false);
        EXPECT_TRUE(diff.sameSize) << c.name;
        EXPECT_EQ(diff.pixels, 12u) << c.name;
        EXPECT_EQ(diff.differing, c.differing) << c.name;
        EXPECT_EQ(diff.largestDifference, c.largest) << c.name;
    }
}

TEST(ShotDiff, ComparesRgbAsOpaqueAndRefusesOtherSizes) {
    engine::Image rgb;
    rgb.width = 2, rgb.height = 1, rgb.channels = 3, rgb.pixels = {1, 2, 3, 1, 2, 3};
    // An image without alpha compares as if its alpha were 255, so an alpha of 254 on the other
    // side makes both pixels differ at tolerance 0.
    EXPECT_EQ(content::compareShots(rgb, picture(2, 1, {1, 2, 3, 255}), 0, false).differing, 0u);
    EXPECT_EQ(content::compareShots(rgb, picture(2, 1, {1, 2, 3, 254}), 0, false).differing, 2u);
    // 2 x 1 and 1 x 2 hold the same number of pixels, so only a check of width and height tells
    // them apart. No difference image comes back, though one is asked for.
    const content::ShotDiff sizes = content::compareShots(rgb, picture(1, 2, {1, 2, 3, 255}), 0, true);
    EXPECT_FALSE(sizes.sameSize);
    EXPECT_TRUE(sizes.image.empty());
}

TEST(ShotDiff, DifferenceImageMarksDifferingPixelsRed) {
    // The equal pixel comes out as a dimmed grey and the differing one as pure red, both opaque.
    const content::ShotDiff diff = content::compareShots(
        picture(2, 1, {200, 100, 40, 255}), picture(2, 1, {200, 100, 40, 255}, 1, 0, {0, 0, 0, 255}), 0, true);
    // Luminance (77 R + 150 G + 29 B) / 256 = 123, at a quarter: 30 (awk).
    const std::vector<uint8_t> expected = {30, 30, 30, 255, 255, 0, 0, 255};
    EXPECT_EQ(diff.image, expected);
}

TEST(ShotDiffTool, AnswersEveryPairWithItsExitCode) {
    varn_test::ScratchDir dir;
    const std::string a = dir.path() + "a.png", same = dir.path() + "same.png", near = dir.path() + "near.png",
                      far = dir.path() + "far.png", wide = dir.path() + "wide.png", junk = dir.path() + "junk.png";
    // A failed ASSERT here leaves only the lambda, so the test records the failure and still goes
    // on.
    auto save = [](const std::string& path, const engine::Image& image) {
        ASSERT_TRUE(engine::savePNG(path, image.pixels.data(), image.width, image.height, 4, false)) << path;
    };
    save(a, picture(8, 8, {10, 20, 30, 255}));
    save(same, picture(8, 8, {10, 20, 30, 255}));
    // The odd pixel is the last one, so a comparison that stops early would miss it. Red is 2 off
    // here and 80 off in the next picture.
    save(near, picture(8, 8, {10, 20, 30, 255}, 7, 7, {12, 20, 30, 255}));
    save(far, picture(8, 8, {10, 20, 30, 255}, 7, 7, {90, 20, 30, 255}));
    save(wide, picture(9, 8, {10, 20, 30, 255}));
    FILE* f = std::fopen(junk.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);

    // Status 0 means equal within the tolerance, 1 means different, which includes unequal sizes,
    // and 2 means that no comparison was made: unreadable input or bad arguments.
    struct Case {
        std::string args;
        int status;
        const char* says;
    } cases[] = {
        {a + " " + same, 0, "0 of 64 pixels differ"},
        {a + " " + near + " --tolerance 2", 0, "0 of 64 pixels differ"},
        {a + " " + near + " --tolerance 1", 1, "1 of 64 pixels differ (largest channel difference 2"},
        {a + " " + far + " --tolerance 10 --quiet", 1, "1 of 64 pixels differ"},
        {a + " " + wide, 1, "sizes differ"},
        {a + " " + junk, 2, "junk.png"},
        {a + " " + dir.path() + "missing.png", 2, "missing.png: cannot be read"},
        {a, 2, "two images are needed"},
        {a + " " + same + " --tolerance 256", 2, "0 … 255"},
        {a + " " + same + " -o " + a, 2, "would replace an image being compared"},
    };
    for (const Case& c : cases) {
        const ani_test::ToolRun run = ani_test::runTool("varn-shot-diff", c.args);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << c.args << "\n" << run.output;
    }
    // With --quiet only the equal answer is silent; the quiet case in the table still prints its
    // count.
    EXPECT_EQ(ani_test::runTool("varn-shot-diff", a + " " + same + " --quiet").output, "") << "quiet when the same";
}

TEST(ShotDiffTool, WritesTheDifferenceImage) {
    varn_test::ScratchDir dir;
    // The test does not create the out folder itself before the tool writes there.
    const std::string a = dir.path() + "a.png", b = dir.path() + "b.png", out = dir.path() + "out/diff.png";
    // The temporary picture lives until the end of the whole statement, so its pixel pointer stays
    // valid during the save.
    ASSERT_TRUE(engine::savePNG(a, picture(2, 1, {200, 100, 40, 255}).pixels.data(), 2, 1, 4, false));
    ASSERT_TRUE(engine::savePNG(b, picture(2, 1, {200, 100, 40, 255}, 1, 0, {0, 0, 0, 255}).pixels.data(), 2, 1, 4,
                                false));
    EXPECT_EQ(ani_test::runTool("varn-shot-diff", a + " " + b + " -o " + out).status, 1);
    engine::Image diff;
    std::string error;
    ASSERT_TRUE(engine::loadImageFile(out, &diff, &error)) << error;
    EXPECT_EQ(diff.pixels, (std::vector<uint8_t>{30, 30, 30, 255, 255, 0, 0, 255}));
    // The order of the three runs matters: the first leaves the file that this one must refuse to
    // replace, and --force then gets the usual status 1 for differing images.
    const ani_test::ToolRun again = ani_test::runTool("varn-shot-diff", a + " " + b + " -o " + out);
    EXPECT_EQ(again.status, 2) << "an existing difference image is kept without --force";
    EXPECT_EQ(ani_test::runTool("varn-shot-diff", a + " " + b + " -o " + out + " --force").status, 1);
}

}  // namespace
