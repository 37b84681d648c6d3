#pragma once
// XML property lists (sprite-frame atlases, layouts) read into the engine's
// dictionary. Strings, integers, reals, dates and data become String values
// holding their text; true and false become Bool; dict and array nest.
// Safe to call off the main thread: nothing is autoreleased into a shared pool.
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"

namespace engine {

// The root dictionary of the file (read through FileUtils::getFileData), or
// null when it is missing, not XML, or its root is not a dict.
RefPtr<Dictionary> readPlistDictionary(const std::string& path);
RefPtr<Dictionary> parsePlistDictionary(const char* xml, size_t length);

}  // namespace engine
