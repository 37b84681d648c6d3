#pragma once
// UTF-8 to code points for the labels. Every malformed sequence (a stray
// continuation byte, a truncated sequence, an overlong form, a surrogate, a
// value past U+10FFFF) becomes one U+FFFD; the decoder never reads past the
// end of the input.
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u32string decodeUtf8(const char* text, size_t length);
inline std::u32string decodeUtf8(const std::string& text) { return decodeUtf8(text.data(), text.size()); }
// The same into `out` (replacing what it held; its memory is reused).
void decodeUtf8(const char* text, size_t length, std::u32string* out);
void appendUtf8(char32_t codePoint, std::string* out);
// Number of code points (as decodeUtf8 counts them).
size_t utf8Length(const std::string& text);
// The first `count` code points of the text (whole sequences only).
std::string utf8Prefix(const std::string& text, size_t count);
// The text without its last code point.
std::string utf8DropLast(const std::string& text);

}  // namespace engine
