#pragma once
// Writes the description of a combined effect ("eff.json"): the content
// tools make effect folders from frame images with it. The members are the
// ones ComEffectParserJson reads; "tY" is written negated, as it is read.
#include <string>

#include "ani/ComEffectParserJson.h"

namespace an {

std::string ComEffectJsonText(const tagComEffData& data);

}  // namespace an
