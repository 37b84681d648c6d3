/*
 * Parses a text font description line by line into metrics, pages, characters and kerning pairs.
 * Each line is split into a tag and key=value pairs, and numbers pass through one range-checked
 * reader before they are stored. Lines may come in any order: page files and characters are
 * collected first and resolved against the page count at the end. A bad common or page line fails
 * the parse, while a bad character or kerning line is just left out.
 */
#include "engine/label/BMFontConfiguration.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// Bounds the metrics so that the casts from long to int lose nothing.
constexpr long kMaxValue = 65535;

// key=value pairs of one line; quoted values may hold spaces.
std::map<std::string, std::string> pairsOf(const std::string& line, size_t from) {
    // For ` face="My Font" size=32` this gives face → My Font and size → 32. A repeated key keeps
    // its last value.
    std::map<std::string, std::string> out;
    size_t i = from;
    const size_t n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t keyStart = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key = line.substr(keyStart, i - keyStart);
        if (i >= n || line[i] != '=') {
            continue;  // a bare word: skipped
        }
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            // An unclosed quote takes the rest of the line as its value.
            if (close == std::string::npos) close = n;
            value = line.substr(i + 1, close - i - 1);
            i = close < n ? close + 1 : n;
        } else {
            size_t start = i;
            while (i < n && line[i] != ' ' && line[i] != '\t') ++i;
            value = line.substr(start, i - start);
        }
        // A pair such as "=5" has no key; its value is still consumed, so scanning moves on.
        if (!key.empty()) out[key] = value;
    }
    return out;
}

// An integer field; false when missing, malformed or outside [lo, hi].
bool intOf(const std::map<std::string, std::string>& pairs, const char* key, long lo, long hi, long* out) {
    auto it = pairs.find(key);
    // The empty check is needed because strtol would read an empty string as a valid 0.
    if (it == pairs.end() || it->second.empty()) return false;
    // strtol sets errno on overflow but does not clear it, so a stale value would reject good
    // numbers.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(it->second.c_str(), &end, 10);
    // Requiring the end of the string rejects values such as "12px". On failure out is left
    // untouched.
    if (errno != 0 || !end || *end != '\0' || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The fallback covers missing, malformed and out-of-range values alike.
long intOr(const std::map<std::string, std::string>& pairs, const char* key, long lo, long hi, long fallback) {
    long v;
    return intOf(pairs, key, lo, hi, &v) ? v : fallback;
}

}  // namespace

// Starts from a blank configuration, so nothing survives from an earlier parse. After a false
// return the fields may be partly filled and should not be used. The error pointer must not be
// null.
bool BMFontConfiguration::parse(const std::string& text, std::string* error) {
    *this = BMFontConfiguration();
    bool haveCommon = false;
    long pageCount = 0;
    std::map<long, std::string> pageFiles;
    struct PendingChar { char32_t id; BMFontChar c; };
    std::vector<PendingChar> pending;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos) eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        // After a last line without a newline this steps past the end, which finishes the loop.
        pos = eol + 1;
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tagEnd = line.find_first_of(" \t");
        std::string tag = line.substr(0, tagEnd);
        // A line with only a tag gets an empty range, so pairsOf() finds no pairs.
        if (tagEnd == std::string::npos) tagEnd = line.size();
        if (tag == "info") {
            auto p = pairsOf(line, tagEnd);
            face = p.count("face") ? p["face"] : std::string();
            size = int(intOr(p, "size", -kMaxValue, kMaxValue, 0));
        } else if (tag == "common") {
            auto p = pairsOf(line, tagEnd);
            long lh, b;
            if (!intOf(p, "lineHeight", 0, kMaxValue, &lh) || !intOf(p, "base", -kMaxValue, kMaxValue, &b)) {
                *error = "the common line lacks a valid lineHeight or base";
                return false;
            }
            lineHeight = int(lh);
            base = int(b);
            scaleW = int(intOr(p, "scaleW", 0, kMaxValue, 0));
            scaleH = int(intOr(p, "scaleH", 0, kMaxValue, 0));
            pageCount = intOr(p, "pages", 0, 256, 1);
            haveCommon = true;
        } else if (tag == "page") {
            auto p = pairsOf(line, tagEnd);
            long id;
            if (!intOf(p, "id", 0, 255, &id) || !p.count("file") || p["file"].empty()) {
                *error = "a page line without a valid id and file";
                return false;
            }
            pageFiles[id] = p["file"];
        } else if (tag == "char") {
            auto p = pairsOf(line, tagEnd);
            long id, x, y, w, h, xo, yo, xa, pg;
            bool ok = intOf(p, "id", 0, 0x10FFFF, &id) && intOf(p, "x", 0, kMaxValue, &x) &&
                      intOf(p, "y", 0, kMaxValue, &y) && intOf(p, "width", 0, kMaxValue, &w) &&
                      intOf(p, "height", 0, kMaxValue, &h) &&
                      intOf(p, "xoffset", -kMaxValue, kMaxValue, &xo) &&
                      intOf(p, "yoffset", -kMaxValue, kMaxValue, &yo) &&
                      intOf(p, "xadvance", -kMaxValue, kMaxValue, &xa);
            // The lower bound of -1 lets page=-1 through to be rejected below, rather than turned
            // into the fallback page 0.
            pg = intOr(p, "page", -1, 255, 0);
            // U+D800 to U+DFFF are UTF-16 surrogates, not characters.
            if (!ok || pg < 0 || (id >= 0xD800 && id <= 0xDFFF)) {
                ++skippedChars;
                continue;
            }
            BMFontChar c;
            c.x = int(x); c.y = int(y); c.width = int(w); c.height = int(h);
            c.xOffset = int(xo); c.yOffset = int(yo); c.xAdvance = int(xa); c.page = int(pg);
            // Held back because the number of pages is settled only after the last line.
            pending.push_back({char32_t(id), c});
        } else if (tag == "kerning") {
            auto p = pairsOf(line, tagEnd);
            long a, b, amount;
            // The pair is ordered: first=65 second=86 says nothing about 86 followed by 65.
            // Invalid pairs are dropped without being counted.
            if (intOf(p, "first", 0, 0x10FFFF, &a) && intOf(p, "second", 0, 0x10FFFF, &b) &&
                intOf(p, "amount", -kMaxValue, kMaxValue, &amount))
                kernings[{char32_t(a), char32_t(b)}] = int(amount);
        }
    }
    if (!haveCommon) {
        *error = "no common line";
        return false;
    }
    if (pageCount < 1) pageCount = 1;
    // Walking the ids in order makes the index in pages equal the page id. With pages=2, ids 0 and
    // 1 must both exist, and higher ids are ignored.
    for (long id = 0; id < pageCount; ++id) {
        auto it = pageFiles.find(id);
        if (it == pageFiles.end()) {
            *error = "page " + std::to_string(id) + " has no page line";
            return false;
        }
        pages.push_back(it->second);
    }
    for (const PendingChar& pc : pending) {
        // Every character kept can index pages directly. Those dropped here were not counted
        // earlier, so each counts once.
        if (pc.c.page >= int(pages.size())) {
            ++skippedChars;
            continue;
        }
        // A later line for the same code point replaces the earlier one.
        chars[pc.id] = pc.c;
    }
    return true;
}

}  // namespace engine
