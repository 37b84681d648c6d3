#pragma once
// Lua sources compiled into the library at build time (LuaSocket's script
// modules), so that the device needs no Lua files of its own for them.
#include <cstddef>

namespace varn {

struct EmbeddedLuaChunk {
    const char* moduleName;  // the name scripts require, e.g. "socket.http"
    const unsigned char* source;  // the chunk's text
    size_t size;             // bytes in source
};

// The generated table and its length.
extern const EmbeddedLuaChunk kEmbeddedLuaChunks[];
extern const size_t kEmbeddedLuaChunkCount;

}  // namespace varn
