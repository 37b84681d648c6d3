#pragma once
// Reading a folder's entries. A failure part-way through (EOVERFLOW where a
// 32-bit reader meets a 64-bit directory cookie, EIO, a folder going away
// under the reader) is an error, never the end of the folder: a short list
// taken for the whole would pack, install or delete too little and say all
// went well.
#include <string>
#include <vector>

namespace engine {

// The entry names of `dir`, without "." and "..", in the file system's
// order. False when the folder cannot be opened or read to its end: then
// `names` is empty and `error` (when given) says which folder and why.
bool listDirectory(const std::string& dir, std::vector<std::string>* names, std::string* error = nullptr);

}  // namespace engine
