// libFuzzer target: the settings reader on any text. Reading is idempotent,
// every key a line names holds a value that, written back as "key = value",
// reads the same, and a byte value written back in hexadecimal gives the
// same bytes.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Settings.h"

namespace {

// The keys the text's lines could name: what stands before a line's first
// '=' (the reader trims it; untrimmed candidates just do not exist).
std::set<std::string> candidateKeys(const std::string& text) {
    std::set<std::string> keys;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t' || key.back() == '\r' || key.back() == '\v' ||
                                key.back() == '\f'))
            key.pop_back();
        size_t b = 0;
        while (b < key.size() && (key[b] == ' ' || key[b] == '\t' || key[b] == '\r' || key[b] == '\v' || key[b] == '\f'))
            ++b;
        keys.insert(key.substr(b));
    }
    return keys;
}

// The bytes of hexadecimal text as the C library reads them, pair by pair
// (spaces, ':' and ',' between digits allowed); empty for anything else.
std::vector<unsigned char> hexOf(const std::string& value) {
    std::string digits;
    for (char c : value) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == ':' || c == ',') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        digits += c;
    }
    if (digits.size() % 2) return {};
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogSink([](const std::string&) {});  // malformed lines are reported; not wanted here
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::Settings& settings = engine::Settings::instance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    settings.clear();
    const bool ok = settings.loadText(text, "fuzz");
    const std::set<std::string> keys = candidateKeys(text);
    std::vector<std::string> values;
    for (const std::string& key : keys) values.push_back(settings.has(key) ? settings.getString(key) : std::string());

    // The same text again: the same verdict and values.
    settings.clear();
    if (settings.loadText(text, "fuzz") != ok) std::abort();
    struct Entry {
        std::string key, value;
        std::vector<unsigned char> bytes;
    };
    std::vector<Entry> present;
    size_t i = 0;
    for (const std::string& key : keys) {
        const std::string& value = values[i++];
        if (settings.getString(key) != value) std::abort();
        if (!settings.has(key)) continue;
        settings.getInt(key);
        settings.getDouble(key);
        settings.getBool(key);
        const std::vector<unsigned char> bytes = settings.getBytes(key);
        if (bytes != hexOf(value)) std::abort();
        present.push_back({key, value, bytes});
    }
    if (i != keys.size()) std::abort();

    // Each value written back alone reads the same; its bytes written back
    // in hexadecimal give the same bytes.
    for (const Entry& e : present) {
        settings.clear();
        if (!settings.loadText(e.key + " = " + e.value + "\n", "again") || settings.getString(e.key) != e.value)
            std::abort();
        if (e.bytes.empty()) continue;
        std::string hex;
        char pair[3];
        for (unsigned char b : e.bytes) {
            std::snprintf(pair, sizeof pair, "%02x", b);
            hex += pair;
        }
        settings.clear();
        settings.loadText(e.key + " = " + hex + "\n", "hex");
        if (settings.getBytes(e.key) != e.bytes) std::abort();
    }
    settings.clear();
    return 0;
}
