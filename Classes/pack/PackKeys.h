#pragma once
// The 8-byte DES keys of packages and protected files come from the
// application's settings (hexadecimal), never from source code.
#include <string>

namespace pack {

constexpr const char* kPackageKeySetting = "key_filepak";
constexpr const char* kAFileKeySetting = "key_afile";

// Copies the key named by the setting into key[8]; false when the setting is
// missing or is not exactly eight hexadecimal bytes.
bool keyFromSettings(const char* setting, unsigned char key[8]);

// Parses "0011223344556677" or "00 11 22 ..." (eight bytes) into key[8].
bool parseHexKey(const std::string& text, unsigned char key[8]);

}  // namespace pack
