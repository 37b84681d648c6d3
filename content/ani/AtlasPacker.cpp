/*
 * Builds a sprite atlas in two separate steps. PackAtlas checks and trims the input frames, places
 * the trimmed rectangles on horizontal shelves and copies their pixels into one RGBA image;
 * AtlasPlistText then turns the resulting positions into property-list text. Sorting touches only
 * a list of indices, so the packed frames stay in input order. The output is first written after
 * all frames have passed the checks, so a refused input leaves it as it was.
 */
#include "content/ani/AtlasPacker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace an {

namespace {

struct Trim {
    // The defaults describe the one pixel, at the top left, that is kept of a frame with nothing
    // visible.
    int left = 0, top = 0, width = 1, height = 1;
};

Trim trimOf(const engine::Image& img) {
    // The bounds start inverted, so the first visible pixel sets all four, and maxX stays -1 when
    // there is none. With visible columns 2 to 5, left becomes 2 and width 5 - 2 + 1 = 4.
    int minX = img.width, minY = img.height, maxX = -1, maxY = -1;
    for (int y = 0; y < img.height; ++y) {
        const uint8_t* row = img.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(img.width) * 4;
        for (int x = 0; x < img.width; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    Trim t;
    if (maxX < 0) return t;  // nothing visible: one transparent pixel
    t.left = minX;
    t.top = minY;
    t.width = maxX - minX + 1;
    t.height = maxY - minY + 1;
    return t;
}

// Quotes stay as they are, because the results are used only as element content, not inside
// attributes.
std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

}  // namespace

bool PackAtlas(const std::vector<AtlasFrameInput>& frames, int maxWidth, int padding, PackedAtlas* out,
               std::string* error) {
    std::vector<Trim> trims;
    for (const AtlasFrameInput& f : frames) {
        if (f.image.channels != 4 || f.image.width <= 0 || f.image.height <= 0 ||
            f.image.pixels.size() != static_cast<size_t>(f.image.width) * static_cast<size_t>(f.image.height) * 4) {
            if (error) *error = f.name + ": not an RGBA image";
            return false;
        }
        trims.push_back(trimOf(f.image));
        // Padding is needed on both sides, so a frame that passes here fits at the start of an
        // empty shelf; the wrapping below relies on that.
        if (trims.back().width + 2 * padding > maxWidth) {
            if (error) *error = f.name + ": wider than the atlas";
            return false;
        }
    }
    // Shelves, tallest frames first.
    std::vector<size_t> order(frames.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Frames of equal height keep their input order, so the same input gives the same layout.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return trims[a].height > trims[b].height; });
    out->frames.assign(frames.size(), AtlasFrame());
    int x = padding, y = padding, shelf = 0, width = 1;
    for (size_t i : order) {
        const Trim& t = trims[i];
        // With maxWidth 64 and padding 2, a frame 30 wide moves x from 2 to 34; a second one would
        // need 34 + 30 + 2 = 66, so it opens a new shelf below the tallest frame of this one.
        if (x + t.width + padding > maxWidth) {
            x = padding;
            y += shelf + padding;
            shelf = 0;
        }
        AtlasFrame& f = out->frames[i];
        f.name = frames[i].name;
        f.x = x;
        f.y = y;
        f.width = t.width;
        f.height = t.height;
        f.sourceWidth = frames[i].image.width;
        f.sourceHeight = frames[i].image.height;
        const int bottom = f.sourceHeight - (t.top + t.height);
        // The offset runs from the centre of the source frame to the centre of the trimmed
        // rectangle. For a source 10 wide with left 2 and width 4 it is 2 - (10 - 4) / 2 = -1. The
        // vertical one starts from the margin below, since y points up.
        f.offsetX = static_cast<float>(t.left) - static_cast<float>(f.sourceWidth - t.width) / 2;
        f.offsetY = static_cast<float>(bottom) - static_cast<float>(f.sourceHeight - t.height) / 2;
        x += t.width + padding;
        shelf = std::max(shelf, t.height);
        width = std::max(width, x);
    }
    const int height = std::max(1, y + shelf + padding);
    out->image = engine::Image();
    out->image.width = width;
    out->image.height = height;
    out->image.channels = 4;
    out->image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        const Trim& t = trims[i];
        const AtlasFrame& f = out->frames[i];
        const engine::Image& src = frames[i].image;
        for (int row = 0; row < t.height && t.top + row < src.height; ++row) {
            const uint8_t* from = src.pixels.data() +
                                  (static_cast<size_t>(t.top + row) * static_cast<size_t>(src.width) +
                                   static_cast<size_t>(t.left)) * 4;
            uint8_t* to = out->image.pixels.data() +
                          (static_cast<size_t>(f.y + row) * static_cast<size_t>(width) + static_cast<size_t>(f.x)) * 4;
            std::memcpy(to, from, static_cast<size_t>(std::min(t.width, src.width - t.left)) * 4);
        }
    }
    return true;
}

std::string AtlasPlistText(const PackedAtlas& atlas, const std::string& textureFileName) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    for (const AtlasFrame& f : atlas.frames) {
        text += "<key>" + xmlEscape(f.name) + "</key>\n<dict>\n";
        text += "<key>frame</key><string>{{" + std::to_string(f.x) + "," + std::to_string(f.y) + "},{" +
                std::to_string(f.width) + "," + std::to_string(f.height) + "}}</string>\n";
        text += "<key>offset</key><string>{" + number(f.offsetX) + "," + number(f.offsetY) + "}</string>\n";
        // PackAtlas places frames upright only, so this is constant.
        text += "<key>rotated</key><false/>\n";
        text += "<key>sourceSize</key><string>{" + std::to_string(f.sourceWidth) + "," +
                std::to_string(f.sourceHeight) + "}</string>\n</dict>\n";
    }
    text += "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n";
    text += "<key>size</key><string>{" + std::to_string(atlas.image.width) + "," +
            std::to_string(atlas.image.height) + "}</string>\n";
    text += "<key>textureFileName</key><string>" + xmlEscape(textureFileName) + "</string>\n</dict>\n</dict>\n</plist>\n";
    return text;
}

}  // namespace an
