/*
 * Measures memory in two ways: by summing the sizes of live textures, and by asking the system for
 * the process's resident pages.
 */
#include "engine/profiler/MemoryUsage.h"

#include <unistd.h>

#include <cstdio>

#include "engine/renderer/gl/PixelFormat.h"
#include "engine/renderer/gl/Texture2D.h"

namespace engine::profiler {

size_t textureBytes() {
    size_t total = 0;
    for (Texture2D* texture : Texture2D::liveTextures()) {
        if (!texture->hasLiveName()) continue;
        // Multiplying before dividing keeps formats under one byte per pixel: 64 x 64 at 4 bits
        // gives 2048 bytes.
        total += size_t(texture->pixelsWide()) * size_t(texture->pixelsHigh()) *
                 bitsPerPixel(texture->pixelFormat()) / 8;
    }
    return total;
}

size_t processResidentBytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long long size = 0, resident = 0;
    const bool read = std::fscanf(statm, "%llu %llu", &size, &resident) == 2;
    std::fclose(statm);
    // statm counts pages, hence the page size.
    return read ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace engine::profiler
