#pragma once
// Readable text of a loaded animation for the tool's dump and stats.
#include <ostream>

#include "ani/AniData.h"

namespace varn_xani {

std::string flagNames(uint32_t flags);
// Node tree, actions, sub-actions, tracks, frame counts and every key frame
// with its flags.
void writeDump(std::ostream& out, const an::AniData& data);
// Counts and the memory figures.
void writeStats(std::ostream& out, const an::AniData& data, size_t fileSize);

}  // namespace varn_xani
