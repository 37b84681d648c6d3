#pragma once
// Encodes an animation as "actor.json" text, in the form its reader takes
// back: y downward, and each key frame carrying the keys of the groups its
// flags name plus every other value that differs from the reader's default.
// Values the JSON form has no key for (a flagged-off group's values, a
// tween switch without its flag, a play mode past 2) are dropped; compare
// the text read back (SameAniData) to know whether anything was.
#include <string>

#include "ani/AniData.h"

namespace an {

// False, with the reason in `error`, for a value JSON cannot hold (a
// non-finite number) or an animation without actions (which the JSON reader
// refuses).
bool WriteJson(const AniData& data, std::string& out, std::string& error);

}  // namespace an
