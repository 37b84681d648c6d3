#pragma once
// Texture pixel formats. The numbers are the codes scripts pass around
// (0 RGBA8888 ... 7 RGB5A1) and must not change.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/renderer/gl/GL.h"

namespace engine {

enum class PixelFormat : int {
    RGBA8888 = 0,
    RGB888 = 1,
    RGB565 = 2,
    A8 = 3,
    I8 = 4,
    AI88 = 5,
    RGBA4444 = 6,
    RGB5A1 = 7,
};

// False for codes outside 0..7.
bool pixelFormatFromCode(int code, PixelFormat* out);
const char* pixelFormatName(PixelFormat format);
unsigned bitsPerPixel(PixelFormat format);
bool pixelFormatHasAlpha(PixelFormat format);

struct GLPixelFormat {
    GLenum format;  // GL_RGBA, GL_RGB, GL_ALPHA, GL_LUMINANCE, GL_LUMINANCE_ALPHA
    GLenum type;    // GL_UNSIGNED_BYTE or a packed 16-bit type
};
GLPixelFormat glPixelFormat(PixelFormat format);

// Converts `pixelCount` pixels of 8-bit RGBA (channels 4) or RGB (channels 3)
// into `to`. Packed 16-bit formats are stored in native byte order, as GL
// expects them.
std::vector<uint8_t> convertPixels(const uint8_t* source, int channels, size_t pixelCount, PixelFormat to);

}  // namespace engine
