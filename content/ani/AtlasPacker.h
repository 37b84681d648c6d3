#pragma once
// Packs separate frame images into one atlas image and its sprite-frame
// property list (layout 2: "frame", "offset", "rotated", "sourceSize" per
// frame, "metadata" → "textureFileName"), so that content can be made from
// plain images. Transparent borders are trimmed; the offsets put the trimmed
// rectangle back where it was inside the original frame.
#include <string>
#include <vector>

#include "engine/image/Image.h"

namespace an {

struct AtlasFrameInput {
    std::string name;     // the sprite frame name ("body.png")
    engine::Image image;  // RGBA
};

struct AtlasFrame {
    std::string name;
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas, rows from the top
    float offsetX = 0, offsetY = 0;           // y up, as the engine reads it
    int sourceWidth = 0, sourceHeight = 0;
};

struct PackedAtlas {
    engine::Image image;  // RGBA
    std::vector<AtlasFrame> frames;
};

// False (with the reason) when a frame is not RGBA or the atlas would be
// wider than `maxWidth`. A fully transparent frame keeps one pixel.
bool PackAtlas(const std::vector<AtlasFrameInput>& frames, int maxWidth, int padding, PackedAtlas* out,
               std::string* error);
// The property-list text for the packed frames.
std::string AtlasPlistText(const PackedAtlas& atlas, const std::string& textureFileName);

}  // namespace an
