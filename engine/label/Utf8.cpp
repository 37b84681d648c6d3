/*
 * Converts between UTF-8 bytes and code points. Decoding, counting and cutting all step through
 * the text with decodeOne, so they agree on where each code point ends, even in malformed input;
 * appendUtf8 goes the other way. Nothing is shared between calls.
 */
#include "engine/label/Utf8.h"

namespace engine {

namespace {

// Decodes one code point at text[i]; returns the bytes used (at least 1).
size_t decodeOne(const unsigned char* s, size_t n, size_t i, char32_t* out) {
    unsigned char c = s[i];
    if (c < 0x80) {
        *out = c;
        return 1;
    }
    size_t extra;
    char32_t cp, min;
    // The ranges leave out C0, C1 and F5 to FF, which can start no valid sequence. `min` is the
    // smallest value that needs this many bytes.
    if (c >= 0xC2 && c <= 0xDF) { extra = 1; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { extra = 2; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { extra = 3; cp = c & 0x07; min = 0x10000; }
    else {
        *out = kReplacementCharacter;
        return 1;
    }
    size_t used = 1;
    for (size_t k = 0; k < extra; ++k) {
        if (i + used >= n || (s[i + used] & 0xC0) != 0x80) {
            // Truncated: the bytes seen so far make one replacement.
            *out = kReplacementCharacter;
            // The byte that broke the sequence is not consumed, so it is decoded afresh: E2 82 41
            // gives one replacement for two bytes, then 'A'.
            return used;
        }
        cp = (cp << 6) | (s[i + used] & 0x3F);
        ++used;
    }
    // These sequences are complete, so all their bytes are used: E0 80 80 decodes to 0, below
    // 0x800, and becomes one replacement for three bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
    *out = cp;
    return used;
}

}  // namespace

void decodeUtf8(const char* text, size_t length, std::u32string* out) {
    out->clear();
    if (!text) return;
    // Each code point uses at least one byte, so `length` is enough room for the result.
    out->reserve(length);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        char32_t cp;
        i += decodeOne(s, length, i, &cp);
        out->push_back(cp);
    }
}

std::u32string decodeUtf8(const char* text, size_t length) {
    std::u32string out;
    decodeUtf8(text, length, &out);
    return out;
}

void appendUtf8(char32_t cp, std::string* out) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacementCharacter;
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | (cp >> 6)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | (cp >> 12)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18)));
        out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

size_t utf8Length(const std::string& text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        char32_t cp;
        i += decodeOne(s, text.size(), i, &cp);
    }
    return count;
}

std::string utf8Prefix(const std::string& text, size_t count) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = 0;
    for (size_t k = 0; k < count && i < text.size(); ++k) {
        char32_t cp;
        i += decodeOne(s, text.size(), i, &cp);
    }
    // `i` stands on a sequence boundary; a `count` past the end returns the whole text.
    return text.substr(0, i);
}

std::string utf8DropLast(const std::string& text) {
    size_t n = utf8Length(text);
    return n == 0 ? std::string() : utf8Prefix(text, n - 1);
}

}  // namespace engine
