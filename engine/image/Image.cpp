/*
 * Decodes PNG and JPEG bytes into tightly packed 8-bit pixels, and encodes pixels back to PNG.
 * Loading goes from file bytes through signature detection to one of two decoders, each of which
 * fills the output only after complete success. The decoders report failure through a string that
 * decodeImage() guarantees to be non-null. JPEG errors leave libjpeg by longjmp, which shapes how
 * that decoder is split into functions.
 */
#include "engine/image/Image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>

#include "engine/platform/FileUtils.h"

namespace engine {

namespace {

bool decodePNG(const uint8_t* data, size_t size, Image* out, std::string* error) {
    png_image image;
    // The simplified libpng API needs a zeroed struct with the version set before the first call.
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        *error = std::string("PNG: ") + image.message;
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which works out the byte count from the format: a 10x10 image
    // needs 400 bytes.
    image.format = PNG_FORMAT_RGBA;
    // At the limit the buffer is 16384 * 16384 * 4 = 1 GiB, which still fits 32 bits.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384) {
        png_image_free(&image);
        *error = "PNG: unsupported dimensions";
        return false;
    }
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        *error = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    out->width = int(image.width);
    out->height = int(image.height);
    out->channels = 4;
    out->premultiplied = false;
    out->pixels = std::move(pixels);
    return true;
}

struct JpegError {
    // Must stay the first member: jpegErrorExit() casts the manager's address back to the whole
    // struct.
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that this handler does not return. It formats the message first, then jumps to
// the setjmp in decodeJPEGInto(), so it may only run while that function is active.
void jpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    (*info->err->format_message)(info, err->message);
    longjmp(err->jump, 1);
}

// Drops warnings and trace messages, which libjpeg would otherwise handle by printing to stderr.
void jpegSilence(j_common_ptr, int) {}

// Kept apart from the setjmp frame: no object with a destructor lives in it.
bool decodeJPEGInto(const uint8_t* data, size_t size, jpeg_decompress_struct* info, JpegError* err,
                    std::vector<uint8_t>* pixels, int* width, int* height) {
    // Returns 0 when first reached and 1 when jpegErrorExit() jumps back here. It comes before
    // every libjpeg call below so that a failure in any of them has somewhere to land.
    if (setjmp(err->jump)) return false;
    jpeg_create_decompress(info);
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    // jpeg_read_header() chooses a default output colour space, so the override has to fall
    // between it and jpeg_start_decompress().
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (info->output_width == 0 || info->output_width > 16384 || info->output_height > 16384 ||
        info->output_components != 3) {
        snprintf(err->message, sizeof err->message, "unsupported dimensions or components");
        return false;
    }
    *width = int(info->output_width);
    *height = int(info->output_height);
    pixels->resize(size_t(*width) * size_t(*height) * 3);
    while (info->output_scanline < info->output_height) {
        // output_scanline advances with each row read. At width 100, row 2 starts at byte 2 * 100
        // * 3 = 600.
        JSAMPROW row = pixels->data() + size_t(info->output_scanline) * size_t(*width) * 3;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}

bool decodeJPEG(const uint8_t* data, size_t size, Image* out, std::string* error) {
    jpeg_decompress_struct info;
    JpegError err;
    // Zeroing lets jpeg_destroy_decompress() cope even if creation failed before anything was
    // allocated.
    memset(&info, 0, sizeof info);
    memset(&err, 0, sizeof err);
    info.err = jpeg_std_error(&err.manager);
    err.manager.error_exit = jpegErrorExit;
    err.manager.emit_message = jpegSilence;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    bool ok = decodeJPEGInto(data, size, &info, &err, &pixels, &width, &height);
    // Runs on success and failure alike, since a jump out of libjpeg frees nothing by itself.
    jpeg_destroy_decompress(&info);
    if (!ok) {
        *error = std::string("JPEG: ") + err.message;
        return false;
    }
    out->width = width;
    out->height = height;
    out->channels = 3;
    out->premultiplied = false;
    out->pixels = std::move(pixels);
    return true;
}

}  // namespace

ImageFormat detectImageFormat(const uint8_t* data, size_t size) {
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size is tested before the bytes, so a buffer shorter than the signature is not read past
    // its end.
    if (size >= 8 && memcmp(data, pngSignature, 8) == 0) return ImageFormat::PNG;
    if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) return ImageFormat::JPEG;
    return ImageFormat::Unknown;
}

bool decodeImage(const uint8_t* data, size_t size, Image* out, std::string* error) {
    std::string ignored;
    // The decoders write to error without checking it, so a null one is replaced here. The output
    // is reset as well, which leaves an empty image after any failure.
    if (!error) error = &ignored;
    *out = Image();
    if (!data || size == 0) {
        *error = "image: no data";
        return false;
    }
    switch (detectImageFormat(data, size)) {
        case ImageFormat::PNG: return decodePNG(data, size, out, error);
        case ImageFormat::JPEG: return decodeJPEG(data, size, out, error);
        default: *error = "image: neither PNG nor JPEG"; return false;
    }
}

bool loadImageFile(const std::string& path, Image* out, std::string* error) {
    size_t size = 0;
    // The array is owned here and freed with delete[] on every return.
    std::unique_ptr<unsigned char[]> data(FileUtils::instance().getFileData(path, "rb", &size));
    if (!data) {
        if (error) *error = "image: cannot read " + path;
        *out = Image();
        return false;
    }
    bool ok = decodeImage(data.get(), size, out, error);
    if (!ok && error) *error += " (" + path + ")";
    return ok;
}

void premultiplyAlpha(Image* image) {
    // The flag makes a second call harmless; multiplying twice would darken the colours.
    if (image->channels != 4 || image->premultiplied) return;
    uint8_t* p = image->pixels.data();
    for (size_t i = 0, n = image->pixels.size(); i < n; i += 4) {
        unsigned a = p[i + 3];
        // Adding 127 rounds to the nearest value: 200 at alpha 128 gives (25600 + 127) / 255 =
        // 100. Alpha 255 leaves the colour unchanged and alpha 0 gives 0.
        p[i] = uint8_t((p[i] * a + 127) / 255);
        p[i + 1] = uint8_t((p[i + 1] * a + 127) / 255);
        p[i + 2] = uint8_t((p[i + 2] * a + 127) / 255);
    }
    image->premultiplied = true;
}

bool encodePNG(const uint8_t* pixels, int width, int height, int channels, size_t stride,
               std::vector<uint8_t>* out) {
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_int_32 rowStride = stride ? png_int_32(stride) : png_int_32(width * channels);
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed. The second call writes the data and
    // updates size, and the last resize trims to it.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, rowStride, nullptr)) return false;
    out->resize(size);
    if (!png_image_write_to_memory(&image, out->data(), &size, 0, pixels, rowStride, nullptr)) return false;
    out->resize(size);
    return true;
}

bool savePNG(const std::string& path, const uint8_t* pixels, int width, int height, int channels,
             bool flipRows) {
    // Checked here too, because a negative width cast to size_t below would become a huge row
    // size.
    if (!pixels || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    size_t rowBytes = size_t(width) * size_t(channels);
    std::vector<uint8_t> encoded;
    bool ok;
    if (flipRows) {
        // Row y is taken from height - 1 - y, so with three rows the order becomes 2, 1, 0. The
        // caller's pixels are not modified.
        std::vector<uint8_t> flipped(rowBytes * size_t(height));
        for (int y = 0; y < height; ++y)
            memcpy(&flipped[size_t(y) * rowBytes], pixels + size_t(height - 1 - y) * rowBytes, rowBytes);
        ok = encodePNG(flipped.data(), width, height, channels, rowBytes, &encoded);
    } else {
        ok = encodePNG(pixels, width, height, channels, rowBytes, &encoded);
    }
    if (!ok) return false;
    size_t slash = path.find_last_of('/');
    // A bare file name or one directly under the root has no folder to create. The result is
    // ignored, so the outcome rests on the write.
    if (slash != std::string::npos && slash > 0) FileUtils::createDirectory(path.substr(0, slash));
    return FileUtils::writeFileAtomically(path, encoded.data(), encoded.size());
}

}  // namespace engine
