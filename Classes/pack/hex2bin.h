#pragma once
#include <string>

// Hex text to bytes: one byte per pair of characters (an odd last character
// is ignored). A pair that does not begin with a hex digit gives 0; a pair
// whose second character is not a hex digit gives the first digit's value.
std::string hex2bin(std::string& text);
