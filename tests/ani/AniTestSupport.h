#pragma once
// Loading helpers and a byte builder for hand-made "actor.xani" files.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ani/AniData.h"
#include "ani/AniParserJson.h"
#include "ani/AniParserXani.h"

namespace ani_test {

inline std::string dataDir(const std::string& name) { return std::string(VARN_TEST_DATA) + "/" + name; }

// The hero's "actor.json" with its three values of the wrong type (which the
// reader turns into defaults, and json2xani refuses) written as those
// defaults: it reads, and converts, to the same animation.
inline std::string heroWithoutTolerances() {
    std::ifstream in(dataDir("hero") + "/actor.json", std::ios::binary);
    std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const char* const swaps[][2] = {{"\"type\": null", "\"type\": 1"}, {"\"y\": true", "\"y\": 0"}, {"\"a\": \"oops\"", "\"a\": 0"}};
    for (const auto& s : swaps) {
        const size_t at = json.find(s[0]);
        if (at != std::string::npos) json.replace(at, std::strlen(s[0]), s[1]);
    }
    return json;
}

// Reads a folder through a new reader of `type` and fills an AniData; null
// when Parser or Init fails.
inline std::unique_ptr<an::AniData> loadFolder(int type, const std::string& folder) {
    // The deleter calls Free, so the parser is released through its own method, on the failure
    // path too.
    std::unique_ptr<an::AniParser, void (*)(an::AniParser*)> parser(an::AniParser::Create(type),
                                                                     [](an::AniParser* p) { p->Free(); });
    std::unique_ptr<an::AniData> data(new an::AniData());
    if (!parser->Parser(folder.c_str()) || !data->Init(parser.get())) return nullptr;
    return data;
}

// Hands the reader a buffer of exactly `size` bytes, so that AddressSanitizer
// sees any read past the end.
inline std::unique_ptr<an::AniData> loadXaniBytes(const unsigned char* bytes, size_t size) {
    an::AniParserXani parser;
    // An empty input still gets a one-byte block, while the size passed on stays 0.
    auto* copy = new unsigned char[size ? size : 1];
    if (size) std::memcpy(copy, bytes, size);
    std::unique_ptr<an::AniData> data(new an::AniData());
    if (!parser.ParseBuffer(copy, size) || !data->Init(&parser)) return nullptr;
    return data;
}
inline std::unique_ptr<an::AniData> loadXaniBytes(const std::vector<unsigned char>& bytes) {
    return loadXaniBytes(bytes.data(), bytes.size());
}

inline std::unique_ptr<an::AniData> loadJsonText(const std::string& text) {
    an::AniParserJson parser;
    // Copied without a terminating zero, so the parser has to go by the length it is given.
    std::unique_ptr<char[]> copy(new char[text.size() ? text.size() : 1]);
    std::memcpy(copy.get(), text.data(), text.size());
    std::unique_ptr<an::AniData> data(new an::AniData());
    if (!parser.ParseText(copy.get(), text.size()) || !data->Init(&parser)) return nullptr;
    return data;
}

// Little-endian byte builder.
class Bytes {
public:
    Bytes& u8(uint8_t v) {
        b_.push_back(v);
        return *this;
    }
    // Low byte first: 0x1234 is stored as 34 12. The wider writers build on this one, so they
    // share the order.
    Bytes& u16(uint16_t v) { return u8(static_cast<uint8_t>(v)).u8(static_cast<uint8_t>(v >> 8)); }
    Bytes& u32(uint32_t v) { return u16(static_cast<uint16_t>(v)).u16(static_cast<uint16_t>(v >> 16)); }
    Bytes& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    // Stores the float's bit pattern: 1.0f becomes 00 00 80 3F.
    Bytes& f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // Writes exactly n bytes and adds no terminator; s must hold at least that many.
    Bytes& text(const char* s, size_t n) {
        for (size_t i = 0; i < n; ++i) u8(static_cast<uint8_t>(s[i]));
        return *this;
    }
    Bytes& zeros(size_t n) {
        b_.insert(b_.end(), n, 0);
        return *this;
    }
    size_t size() const { return b_.size(); }
    // Overwrites four bytes already written, for values known only later. It does not grow the
    // buffer, so at + 4 must not exceed size().
    void putU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b_[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint32_t getU32(size_t at) const {
        return static_cast<uint32_t>(b_[at]) | static_cast<uint32_t>(b_[at + 1]) << 8 |
               static_cast<uint32_t>(b_[at + 2]) << 16 | static_cast<uint32_t>(b_[at + 3]) << 24;
    }
    std::vector<unsigned char>& vec() { return b_; }

private:
    std::vector<unsigned char> b_;
};

}  // namespace ani_test
