#pragma once
// Text alignments as scripts give them (numbers 0..2; others are clamped).
#include <algorithm>

#include "engine/label/LabelBase.h"

namespace engine::script {

inline TextHAlignment hAlignment(int value) { return TextHAlignment(std::clamp(value, 0, 2)); }
inline TextVAlignment vAlignment(int value) { return TextVAlignment(std::clamp(value, 0, 2)); }

}  // namespace engine::script
