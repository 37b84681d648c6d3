/*
 * Walks two images of equal size in step, reading both through channel() so that RGB and RGBA can
 * be mixed, and gathers counts, the largest difference and, on request, a picture of the result.
 * Images of different size are not compared: the counts stay 0 and the picture empty.
 */
#include "content/image/ShotDiff.h"

#include <algorithm>
#include <cstdlib>

namespace content {

namespace {

// Channel c of pixel i as RGBA (an RGB image is opaque).
inline int channel(const engine::Image& image, size_t i, int c) {
    if (image.channels == 4) return image.pixels[i * 4 + c];
    return c == 3 ? 255 : image.pixels[i * 3 + c];
}

}  // namespace

ShotDiff compareShots(const engine::Image& a, const engine::Image& b, int tolerance, bool makeImage) {
    ShotDiff diff;
    diff.sameSize = a.width == b.width && a.height == b.height;
    if (!diff.sameSize) return diff;
    tolerance = std::clamp(tolerance, 0, 255);
    diff.pixels = uint64_t(a.width) * uint64_t(a.height);
    if (makeImage) diff.image.resize(diff.pixels * 4);
    for (size_t i = 0; i < diff.pixels; ++i) {
        int largest = 0;
        // Alpha counts like a colour, so pixels of equal colour but different alpha can differ.
        for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(channel(a, i, c) - channel(b, i, c)));
        diff.largestDifference = std::max(diff.largestDifference, largest);
        const bool differs = largest > tolerance;
        diff.differing += differs ? 1 : 0;
        if (!makeImage) continue;
        uint8_t* out = &diff.image[i * 4];
        if (differs) {
            out[0] = 255, out[1] = 0, out[2] = 0;
        } else {
            // The weights add up to 256, so a shift by 8 would give full brightness and 10 gives a
            // quarter: white becomes 255 * 256 >> 10 = 63.
            const int grey = (channel(a, i, 0) * 77 + channel(a, i, 1) * 150 + channel(a, i, 2) * 29) >> 10;
            out[0] = out[1] = out[2] = static_cast<uint8_t>(grey);
        }
        out[3] = 255;
    }
    return diff;
}

}  // namespace content
