/*
 * Describes each texture format (name, size, alpha, GL enums) and converts 8-bit RGB or RGBA
 * pixels into it. Texture2D sizes its buffers with bitsPerPixel, fills them with convertPixels and
 * uploads them with the enums of glPixelFormat, so these functions must agree on the layout of
 * each format. A new format needs a case in each of them and a wider range in pixelFormatFromCode.
 */
#include "engine/renderer/gl/PixelFormat.h"

#include <cstring>

namespace engine {

bool pixelFormatFromCode(int code, PixelFormat* out) {
    // The bounds mirror the first and last enum values; on failure `out` is left untouched.
    if (code < 0 || code > 7) return false;
    *out = static_cast<PixelFormat>(code);
    return true;
}

const char* pixelFormatName(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888: return "RGBA8888";
        case PixelFormat::RGB888: return "RGB888";
        case PixelFormat::RGB565: return "RGB565";
        case PixelFormat::A8: return "A8";
        case PixelFormat::I8: return "I8";
        case PixelFormat::AI88: return "AI88";
        case PixelFormat::RGBA4444: return "RGBA4444";
        case PixelFormat::RGB5A1: return "RGB5A1";
    }
    return "unknown";
}

unsigned bitsPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888: return 32;
        case PixelFormat::RGB888: return 24;
        case PixelFormat::A8:
        case PixelFormat::I8: return 8;
        // The four remaining formats take two bytes: three are packed, and AI88 holds one byte
        // each of intensity and alpha.
        default: return 16;
    }
}

bool pixelFormatHasAlpha(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGB888:
        case PixelFormat::RGB565:
        case PixelFormat::I8: return false;
        default: return true;
    }
}

GLPixelFormat glPixelFormat(PixelFormat format) {
    switch (format) {
        case PixelFormat::RGBA8888: return {GL_RGBA, GL_UNSIGNED_BYTE};
        case PixelFormat::RGB888: return {GL_RGB, GL_UNSIGNED_BYTE};
        case PixelFormat::RGB565: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
        case PixelFormat::A8: return {GL_ALPHA, GL_UNSIGNED_BYTE};
        case PixelFormat::I8: return {GL_LUMINANCE, GL_UNSIGNED_BYTE};
        case PixelFormat::AI88: return {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
        case PixelFormat::RGBA4444: return {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
        case PixelFormat::RGB5A1: return {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1};
    }
    return {GL_RGBA, GL_UNSIGNED_BYTE};
}

std::vector<uint8_t> convertPixels(const uint8_t* source, int channels, size_t pixelCount, PixelFormat to) {
    std::vector<uint8_t> out(pixelCount * bitsPerPixel(to) / 8);
    uint8_t* o = out.data();
    // The output is a byte buffer, so 16-bit values are copied in with memcpy, which needs no
    // alignment and keeps the native byte order.
    auto put16 = [&o](uint16_t v) {
        memcpy(o, &v, 2);
        o += 2;
    };
    for (size_t i = 0; i < pixelCount; ++i) {
        const uint8_t* p = source + i * size_t(channels);
        // Sources without a fourth channel count as opaque.
        unsigned r = p[0], g = p[1], b = p[2], a = channels == 4 ? p[3] : 255;
        // The weights add up to 1000 and the 500 rounds to nearest: white gives 255500 / 1000 =
        // 255, pure red 76745 / 1000 = 76.
        uint8_t intensity = uint8_t((r * 299 + g * 587 + b * 114 + 500) / 1000);
        switch (to) {
            case PixelFormat::RGBA8888: *o++ = uint8_t(r); *o++ = uint8_t(g); *o++ = uint8_t(b); *o++ = uint8_t(a); break;
            case PixelFormat::RGB888: *o++ = uint8_t(r); *o++ = uint8_t(g); *o++ = uint8_t(b); break;
            // Keeps the top 5, 6 and 5 bits, red highest: (255, 128, 0) becomes 31 << 11 | 32 << 5
            // | 0 = 0xFC00.
            case PixelFormat::RGB565: put16(uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))); break;
            case PixelFormat::A8: *o++ = uint8_t(a); break;
            case PixelFormat::I8: *o++ = intensity; break;
            case PixelFormat::AI88: *o++ = intensity; *o++ = uint8_t(a); break;
            case PixelFormat::RGBA4444: put16(uint16_t(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4))); break;
            // Alpha shrinks to its top bit: 127 becomes 0 and 128 becomes 1.
            case PixelFormat::RGB5A1: put16(uint16_t(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7))); break;
        }
    }
    return out;
}

}  // namespace engine
