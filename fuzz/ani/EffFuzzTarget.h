#pragma once
// One "eff.json" input through the effect description reader: no crash, and
// a description that reads has bounded frame lists and a usable frame rate.
// False when an accepted description breaks those bounds.
#include <cstddef>
#include <cstdint>

#include "ani/ComEffectParserJson.h"

namespace ani_fuzz {

inline bool EffJsonOne(const uint8_t* data, size_t size) {
    an::tagComEffData out;
    if (!an::ComEffectParserJson::ParseText(reinterpret_cast<const char*>(data), size, &out)) return true;
    const size_t max = static_cast<size_t>(an::ComEffectParserJson::kMaxFrames);
    return out.imgs.size() <= max && out.fr >= 0 && static_cast<size_t>(out.fr) <= max && out.fps >= 1;
}

}  // namespace ani_fuzz
