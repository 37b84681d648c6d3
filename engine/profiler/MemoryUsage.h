#pragma once
// Memory figures for the profiler and the scripts.
#include <cstddef>

namespace engine::profiler {

// Bytes of the GL textures alive in the current context (width × height ×
// bytes per pixel of each), as the driver holds them.
size_t textureBytes();
// The process's resident memory in bytes (0 where the system does not say).
size_t processResidentBytes();

}  // namespace engine::profiler
