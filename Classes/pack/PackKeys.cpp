/*
 * Obtains an 8-byte key either from a named setting or from hexadecimal text; neither path accepts
 * a shorter or longer key.
 */
#include "pack/PackKeys.h"

#include <cstring>
#include <vector>

#include "engine/base/Settings.h"

namespace pack {

bool keyFromSettings(const char* setting, unsigned char key[8]) {
    std::vector<unsigned char> bytes = engine::Settings::instance().getBytes(setting);
    if (bytes.size() != 8) return false;
    std::memcpy(key, bytes.data(), 8);
    return true;
}

bool parseHexKey(const std::string& text, unsigned char key[8]) {
    int count = 0, high = -1;
    for (char c : text) {
        if (c == ' ' || c == ':' || c == ',') continue;
        int d = (c >= '0' && c <= '9') ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        // high holds the first digit of a pair, or -1 between pairs: "1F" stores 1, then writes 1
        // * 16 + 15 = 31.
        if (high < 0) {
            high = d;
            continue;
        }
        // Stops a ninth byte before it is written past key[7].
        if (count == 8) return false;
        key[count++] = static_cast<unsigned char>(high * 16 + d);
        high = -1;
    }
    return count == 8 && high < 0;
}

}  // namespace pack
