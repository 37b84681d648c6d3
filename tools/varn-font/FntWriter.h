#pragma once
// The text ".fnt" of a bitmap-font configuration (the engine's reader,
// BMFontConfiguration::parse, reads it back).
#include <string>

#include "engine/label/BMFontConfiguration.h"

namespace varn_font {

std::string formatBMFont(const engine::BMFontConfiguration& config);

}  // namespace varn_font
