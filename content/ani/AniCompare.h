#pragma once
// Field-by-field comparison of two loaded animations, for the tools (to tell
// whether a conversion kept everything) and the tests. A null text equals
// "": the binary form cannot tell them apart. Floats compare by value
// (0 equals -0, which the y negation of the JSON form produces).
#include <string>

#include "ani/AniData.h"

namespace an {

// True when both hold the same records. On a difference, `difference` (when
// given) names the first one. With `samePointers`, equal texts must also be
// the same pooled pointer.
bool SameAniData(const AniData& a, const AniData& b, std::string* difference = nullptr, bool samePointers = false);

}  // namespace an
