#pragma once
// What a font answered about kerning, kept so that it is asked once: the
// glyph index of each character and the kerning of each pair, in the
// font's 1/64-pixel units at its size. Pairs of ASCII characters (most of
// a game's text) sit in a flat table made on first use; other characters
// and pairs in hash maps, each emptied when it passes kMaxEntries so that
// text from outside cannot grow it without bound.
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class KerningCache {
public:
    static constexpr size_t kMaxEntries = 1 << 16;

    KerningCache() { directIndices_.fill(kNoIndex); }

    // False when the pair (or the character) has not been stored yet.
    bool findPair(char32_t left, char32_t right, int32_t* amount) const;
    void storePair(char32_t left, char32_t right, int32_t amount);
    bool findIndex(char32_t codePoint, uint32_t* index) const;
    void storeIndex(char32_t codePoint, uint32_t index);

private:
    static constexpr char32_t kDirect = 128;
    static constexpr int16_t kUnknown = INT16_MIN;       // not asked yet
    static constexpr int16_t kInMap = INT16_MIN + 1;     // too large for the table: in pairs_
    static constexpr uint32_t kNoIndex = UINT32_MAX;
    static uint64_t pairKey(char32_t left, char32_t right) { return uint64_t(left) << 32 | right; }

    std::vector<int16_t> directPairs_;  // kDirect x kDirect once used
    std::unordered_map<uint64_t, int32_t> pairs_;
    std::array<uint32_t, kDirect> directIndices_;
    std::unordered_map<char32_t, uint32_t> indices_;
};

}  // namespace engine
