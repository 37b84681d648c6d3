// varn-demo-atlas OUT_DIR: draws the demo's atlas, "atlas.png" (256 x 256)
// and "atlas.plist" (layout 2), into OUT_DIR. Four frames of 64 x 64
// ("star.png", "ball.png", "ring.png", "tile.png") and "gem.png", 64 x 32,
// packed turned 90 degrees clockwise as texture packers do. Frames keep two
// empty pixels between them so that filtering never reaches a neighbour.
//
// varn-demo-atlas --effect-content FRAMES_DIR BLADE_PNG: draws the frames of
// the demo's combined effect, "burst_00.png" … "burst_07.png" (64 x 64 each,
// a ring of sparks widening and fading, for varn-atlas --effect to pack), and
// the blade trail's texture (64 x 32, a glow brightest along its middle).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "OutputFiles.h"
#include "engine/image/Image.h"

namespace {

bool gForce = false;  // --force: existing files may be replaced

int fail(const std::string& error) {
    std::fprintf(stderr, "varn-demo-atlas: %s; nothing written\n", error.c_str());
    return 1;
}

std::string pngOf(const std::vector<uint8_t>& rgba, int width, int height) {
    std::vector<uint8_t> png;
    if (!engine::encodePNG(rgba.data(), width, height, 4, size_t(width) * 4, &png)) return std::string();
    return std::string(png.begin(), png.end());
}

constexpr int kWidth = 256, kHeight = 256;

struct Canvas {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 0);
    void put(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        uint8_t* p = &rgba[size_t(y * kWidth + x) * 4];
        p[0] = r; p[1] = g; p[2] = b; p[3] = a;
    }
};

// Fills a w x h frame whose top-left is (ox, oy); `shade(u, v)` gets the
// frame's coordinates (0..1, v down) and returns RGBA (alpha 0: empty).
using Shade = std::function<uint32_t(float u, float v)>;

void drawFrame(Canvas* c, int ox, int oy, int w, int h, bool turned, const Shade& shade) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t rgba = shade((x + 0.5f) / w, (y + 0.5f) / h);
            int ax = turned ? ox + (h - 1 - y) : ox + x;  // clockwise turn
            int ay = turned ? oy + x : oy + y;
            c->put(ax, ay, uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba));
        }
}

uint32_t rgba(float r, float g, float b, float a) {
    auto q = [](float v) { return uint32_t(std::fmax(0.f, std::fmin(1.f, v)) * 255 + 0.5f); };
    return q(r) << 24 | q(g) << 16 | q(b) << 8 | q(a);
}

uint32_t star(float u, float v) {
    float x = u * 2 - 1, y = 1 - v * 2;
    float angle = std::atan2(y, x), radius = std::sqrt(x * x + y * y);
    float edge = 0.55f + 0.4f * std::cos(5 * (angle - 1.5708f)) * 0.5f + 0.2f;
    if (radius > edge) return 0;
    return rgba(1, 0.85f - radius * 0.3f, 0.2f, 1);
}

uint32_t ball(float u, float v) {
    float x = u * 2 - 1, y = v * 2 - 1, d = std::sqrt(x * x + y * y);
    if (d > 0.95f) return 0;
    float light = 1 - std::sqrt((x + 0.35f) * (x + 0.35f) + (y + 0.35f) * (y + 0.35f)) * 0.6f;
    return rgba(0.2f * light, 0.55f * light, 1.0f * light, 1);
}

uint32_t ring(float u, float v) {
    float x = u * 2 - 1, y = v * 2 - 1, d = std::sqrt(x * x + y * y);
    if (d > 0.95f || d < 0.6f) return 0;
    return rgba(0.3f, 1, 0.45f, 1);
}

uint32_t tile(float u, float v) {
    bool check = (int(u * 4) + int(v * 4)) % 2 == 0;
    return check ? rgba(0.95f, 0.95f, 0.95f, 1) : rgba(0.8f, 0.3f, 0.6f, 1);
}

// 64 x 32: a diamond, red on its left half and white on its right, so that
// a wrongly turned frame shows at once.
uint32_t gem(float u, float v) {
    float x = std::fabs(u * 2 - 1), y = std::fabs(v * 2 - 1);
    if (x + y > 1) return 0;
    return u < 0.5f ? rgba(1, 0.25f, 0.25f, 1) : rgba(1, 1, 1, 1);
}

// Frame `i` of 8 of the burst: a ring of radius growing with i, with eight
// sparks on it, fading out towards the last frame.
Shade burst(int i) {
    return [i](float u, float v) -> uint32_t {
        float x = u * 2 - 1, y = v * 2 - 1, d = std::sqrt(x * x + y * y);
        float t = float(i) / 7, radius = 0.25f + 0.6f * t, width = 0.16f - 0.06f * t;
        float angle = std::atan2(y, x);
        float spark = std::pow(std::fabs(std::cos(4 * angle + t * 2)), 8.f);
        float ring = 1 - std::fabs(d - radius) / (width + 0.1f * spark);
        if (ring <= 0 || d > 0.98f) return 0;
        float fade = 1 - 0.45f * t;
        return rgba(1, 0.9f - 0.5f * t + 0.1f * spark, 0.3f * (1 - t), ring * fade);
    };
}

// Across the strip (v) a glow brightest in the middle; along it (u) white
// at the tip turning light blue towards the tail.
uint32_t bladeGlow(float u, float v) {
    float across = 1 - std::fabs(v * 2 - 1);
    float a = std::pow(across, 0.6f);
    return rgba(a * (1 - 0.5f * u), a * (1 - 0.2f * u), a, a);  // premultiplied
}

int drawEffectContent(const std::string& out, const std::string& bladeFile) {
    {
        Canvas canvas;
        drawFrame(&canvas, 0, 0, 64, 32, false, bladeGlow);
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 32; ++y)
            rgba.insert(rgba.end(), canvas.rgba.begin() + y * kWidth * 4, canvas.rgba.begin() + (y * kWidth + 64) * 4);
        const std::string png = pngOf(rgba, 64, 32);
        std::string error;
        if (!varn_output::writeOne(bladeFile, {}, gForce, png.data(), png.size(), &error)) return fail(error);
    }
    varn_output::OutputSet frames(out, gForce);
    std::vector<std::string> bytes;
    for (int i = 0; i < 8; ++i) {
        Canvas canvas;
        drawFrame(&canvas, 0, 0, 64, 64, false, burst(i));
        // the frame alone: the top-left 64 x 64 of the canvas
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 64; ++y)
            rgba.insert(rgba.end(), canvas.rgba.begin() + y * kWidth * 4, canvas.rgba.begin() + (y * kWidth + 64) * 4);
        char name[32];
        std::snprintf(name, sizeof name, "burst_%02d.png", i);
        frames.add(name);
        bytes.push_back(pngOf(rgba, 64, 64));
    }
    std::string error;
    if (!frames.check(&error)) return fail(error);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (!frames.write(i, bytes[i].data(), bytes[i].size(), &error)) return fail(error);
    return frames.commit(&error) ? 0 : fail(error);
}

std::string frameEntry(const char* name, int x, int y, int w, int h, bool rotated) {
    char buf[512];
    snprintf(buf, sizeof buf,
             "    <key>%s</key>\n    <dict>\n"
             "      <key>frame</key><string>{{%d,%d},{%d,%d}}</string>\n"
             "      <key>offset</key><string>{0,0}</string>\n"
             "      <key>rotated</key><%s/>\n"
             "      <key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>\n"
             "      <key>sourceSize</key><string>{%d,%d}</string>\n    </dict>\n",
             name, x, y, w, h, rotated ? "true" : "false", w, h, w, h);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "usage: varn-demo-atlas [--force] OUT_DIR                 the demo's atlas.png and atlas.plist\n"
        "       varn-demo-atlas [--force] --effect-content FRAMES_DIR BLADE_PNG\n"
        "                                               the frames of the demo's combined effect\n"
        "                                               and its blade trail's texture\n"
        "Existing files are kept unless --force; exit status 0 written, 1 refused, 2 bad usage.\n";
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-demo-atlas", usage)) return 0;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0) gForce = true;
        else if (std::strcmp(argv[i], "--quiet") != 0) args.push_back(argv[i]);  // nothing is printed anyway
    }
    if (args.size() == 3 && args[0] == "--effect-content") return drawEffectContent(args[1], args[2]);
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::string out = args[0];
    Canvas canvas;
    drawFrame(&canvas, 1, 1, 64, 64, false, star);
    drawFrame(&canvas, 67, 1, 64, 64, false, ball);
    drawFrame(&canvas, 133, 1, 64, 64, false, ring);
    drawFrame(&canvas, 1, 67, 64, 64, false, tile);
    drawFrame(&canvas, 199, 1, 64, 32, true, gem);  // occupies 32 x 64 at (199, 1)
    varn_output::OutputSet outputs(out, gForce);
    outputs.add("atlas.png");
    outputs.add("atlas.plist");
    std::string error;
    if (!outputs.check(&error)) return fail(error);
    const std::string png = pngOf(canvas.rgba, kWidth, kHeight);
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n" +
        frameEntry("star.png", 1, 1, 64, 64, false) + frameEntry("ball.png", 67, 1, 64, 64, false) +
        frameEntry("ring.png", 133, 1, 64, 64, false) + frameEntry("tile.png", 1, 67, 64, 64, false) +
        frameEntry("gem.png", 199, 1, 64, 32, true) +
        "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n"
        "    <key>size</key><string>{256,256}</string>\n"
        "    <key>textureFileName</key><string>atlas.png</string>\n  </dict>\n</dict>\n</plist>\n";
    if (!outputs.write(0, png.data(), png.size(), &error) || !outputs.write(1, plist.data(), plist.size(), &error) ||
        !outputs.commit(&error))
        return fail(error);
    return 0;
}
