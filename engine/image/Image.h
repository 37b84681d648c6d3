#pragma once
// Decoded images, 8 bits per component. Decoding touches no shared state, so
// the texture loader thread may decode while the main thread draws.
//
// Buffer contract: `decodeImage` reads exactly `size` bytes from `data` and
// never keeps the pointer; the result owns its pixels.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class ImageFormat { Unknown, PNG, JPEG };

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;  // 4: RGBA, 3: RGB
    bool premultiplied = false;
    std::vector<uint8_t> pixels;  // rows top to bottom, tightly packed

    bool empty() const { return pixels.empty(); }
    bool hasAlpha() const { return channels == 4; }
};

ImageFormat detectImageFormat(const uint8_t* data, size_t size);

// PNG (any bit depth and colour type, converted to 8-bit RGBA) or JPEG
// (8-bit RGB). False, with the reason in `error`, for anything else or a
// damaged file.
bool decodeImage(const uint8_t* data, size_t size, Image* out, std::string* error);
// Reads the file through FileUtils (search paths and the read hook).
bool loadImageFile(const std::string& path, Image* out, std::string* error);

// Multiplies colour by alpha in place (RGBA images only).
void premultiplyAlpha(Image* image);

// Encodes RGBA (4 channels) or RGB (3 channels) pixels, rows top to bottom,
// as PNG. `stride` is the distance between rows in bytes (0: tight).
bool encodePNG(const uint8_t* pixels, int width, int height, int channels, size_t stride,
               std::vector<uint8_t>* out);
// Writes a PNG file atomically, creating its folder; `flipRows` writes
// bottom-up pixels (a GL read-back) the right way up.
bool savePNG(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
             bool flipRows);

}  // namespace engine
