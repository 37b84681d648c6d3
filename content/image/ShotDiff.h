#pragma once
// Compares two screenshots pixel by pixel, for visual regression checks.
//
// Buffer contract: both images are 8-bit RGB or RGBA, rows top to bottom
// (engine::Image); RGB compares as opaque RGBA. Nothing is kept.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace content {

struct ShotDiff {
    bool sameSize = false;
    uint64_t pixels = 0;          // pixels compared (width × height; 0 when the sizes differ)
    uint64_t differing = 0;       // pixels with a channel further apart than the tolerance
    int largestDifference = 0;    // the largest channel difference seen, 0 … 255
    // RGBA, rows top to bottom, when asked for: differing pixels red, the
    // others the first image's grey at a quarter of its brightness.
    std::vector<uint8_t> image;
};

// `tolerance` is the largest per-channel difference (0 … 255) that still
// counts as equal. With `makeImage` the difference image is filled in.
ShotDiff compareShots(const engine::Image& a, const engine::Image& b, int tolerance, bool makeImage);

}  // namespace content
