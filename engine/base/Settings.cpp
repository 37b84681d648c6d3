/*
 * Keeps string pairs behind one process-wide object and converts them to a type at each look-up.
 * Text from files and the environment is split and trimmed, then goes through set(), which writes
 * the map under the mutex. The typed getters take a copy from getString() and parse it after the
 * lock is gone. Text that does not parse gives the caller's fallback, or an empty vector for
 * bytes.
 */
#include "engine/base/Settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"

namespace engine {

namespace {
// Blank input gives an empty string, since b stops at e. The casts are needed because std::isspace
// is undefined for negative char values.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Settings& Settings::instance() {
    static Settings settings;
    return settings;
}

bool Settings::loadFile(const std::string& path) {
    // Binary mode may leave a '\r' at the end of each line; trim() drops it later.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        log("Settings: cannot read %s", path.c_str());
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return loadText(buffer.str(), path);
}

bool Settings::loadText(const std::string& text, const std::string& origin) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++number;
        std::string t = trim(line);
        // A '#' counts only as the first visible character: "a = b # c" stores "b # c".
        if (t.empty() || t[0] == '#') continue;
        // The first '=' splits the line, so "a = b=c" gives the key "a" and the value "b=c".
        size_t eq = t.find('=');
        if (eq == std::string::npos || trim(t.substr(0, eq)).empty()) {
            log("Settings: %s:%d: expected 'key = value'", origin.c_str(), number);
            ok = false;
            continue;
        }
        set(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
    }
    return ok;
}

void Settings::set(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[key] = value;
}

void Settings::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.clear();
}

bool Settings::has(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.count(key) != 0;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    // The mutex is not recursive, so the typed getters must not hold it when they call this.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

long Settings::getInt(const std::string& key, long fallback) const {
    std::string v = getString(key);
    if (v.empty()) return fallback;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is 10.
    long n = std::strtol(v.c_str(), &end, 0);
    // The whole text must be consumed; "12ms" stops at 'm' and gives the fallback.
    return (end && *end == '\0') ? n : fallback;
}

double Settings::getDouble(const std::string& key, double fallback) const {
    std::string v = getString(key);
    if (v.empty()) return fallback;
    char* end = nullptr;
    double n = std::strtod(v.c_str(), &end);
    return (end && *end == '\0') ? n : fallback;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    std::string v = getString(key);
    if (v == "1" || v == "true" || v == "yes" || v == "on") return true;
    if (v == "0" || v == "false" || v == "no" || v == "off") return false;
    return fallback;
}

std::vector<unsigned char> Settings::getBytes(const std::string& key) const {
    std::string v = getString(key);
    std::vector<unsigned char> bytes;
    // Holds the first digit of a pair, or -1 between pairs. "1b" sets it to 1, then pushes 1 * 16
    // + 11 = 27.
    int high = -1;
    for (char c : v) {
        if (std::isspace(static_cast<unsigned char>(c)) || c == ':' || c == ',') continue;
        int d = hexDigit(c);
        if (d < 0) return {};
        if (high < 0) {
            high = d;
        } else {
            bytes.push_back(static_cast<unsigned char>(high * 16 + d));
            high = -1;
        }
    }
    // An odd number of digits, as in "123", voids the whole value.
    if (high >= 0) return {};
    return bytes;
}

bool Settings::loadFromEnvironment() {
    bool ok = true;
    if (const char* path = std::getenv("VARN_SETTINGS")) ok = loadFile(path);
    if (const char* overrides = std::getenv("VARN_SET")) {
        std::istringstream in(overrides);
        std::string item;
        while (std::getline(in, item, ';')) {
            size_t eq = item.find('=');
            // Items without '=' are skipped and do not affect the result, which comes from the
            // file alone.
            if (eq != std::string::npos) set(trim(item.substr(0, eq)), trim(item.substr(eq + 1)));
        }
    }
    return ok;
}

}  // namespace engine
