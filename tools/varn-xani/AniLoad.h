#pragma once
// Loading an animation file for the tool: a folder or a path to
// "actor.xani" / "actor.json", read through the library's own readers.
#include <memory>
#include <string>

#include "ani/AniData.h"
#include "ani/AniRecords.h"

namespace varn_xani {

struct Source {
    std::string folder;  // as the readers take it
    an::ParserType_e format;
    std::string file;    // folder + actor.*
};

// Resolves `path`: a file named actor.xani or actor.json, or a folder (with
// `preferred` chosen when both files are there and `only` set to demand it).
bool resolveSource(const std::string& path, an::ParserType_e preferred, bool only, Source& out, std::string& error);
// Reads and fills an animation; null with the reason on failure.
std::unique_ptr<an::AniData> loadAnimation(const Source& source, std::string& error);
// Reads one whole file as bytes.
bool readWholeFile(const std::string& path, std::string& bytes);

}  // namespace varn_xani
