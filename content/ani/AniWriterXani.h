#pragma once
// Encodes an animation as "actor.xani" bytes: header, node section, action
// and sub-action sections, and one string section holding each text once.
#include <string>
#include <vector>

#include "ani/AniData.h"

namespace an {

// False, with the reason in `error`, when the animation does not fit the
// binary form (version text over 7 bytes, a type the version does not imply,
// frame rate or track length past 16 bits, a tree nested too deep, a file
// past 4 GiB).
bool WriteXani(const AniData& data, std::vector<unsigned char>& out, std::string& error);

}  // namespace an
