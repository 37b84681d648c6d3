/*
 * Answers kerning and glyph index lookups from flat tables for ASCII and from hash maps for the
 * rest. A find that returns false leaves its output untouched, and the matching store call then
 * fills the gap. ASCII pairs whose amount does not fit the table pass through both, the slot
 * pointing to the map.
 */
#include "engine/label/KerningCache.h"

namespace engine {

bool KerningCache::findPair(char32_t left, char32_t right, int32_t* amount) const {
    if (left < kDirect && right < kDirect) {
        if (directPairs_.empty()) return false;
        // Row by left character: 'a' then 'b' (97, 98) reads slot 97 * 128 + 98 = 12514.
        int16_t v = directPairs_[size_t(left) * kDirect + right];
        if (v == kUnknown) return false;
        if (v != kInMap) {
            *amount = v;
            return true;
        }
    }
    auto it = pairs_.find(pairKey(left, right));
    if (it == pairs_.end()) return false;
    *amount = it->second;
    return true;
}

void KerningCache::storePair(char32_t left, char32_t right, int32_t amount) {
    // The two lowest int16_t values are markers, so -32766 still fits while -32767 goes to the
    // map.
    const bool fits = amount > kInMap && amount <= INT16_MAX;
    if (left < kDirect && right < kDirect) {
        if (directPairs_.empty()) directPairs_.assign(size_t(kDirect) * kDirect, kUnknown);
        int16_t& slot = directPairs_[size_t(left) * kDirect + right];
        slot = fits ? int16_t(amount) : kInMap;
        if (fits) return;
    }
    // (A table slot whose pair the clearing drops reads as not stored.)
    if (pairs_.size() >= kMaxEntries) pairs_.clear();
    pairs_[pairKey(left, right)] = amount;
}

bool KerningCache::findIndex(char32_t codePoint, uint32_t* index) const {
    if (codePoint < kDirect) {
        if (directIndices_[codePoint] == kNoIndex) return false;
        *index = directIndices_[codePoint];
        return true;
    }
    auto it = indices_.find(codePoint);
    if (it == indices_.end()) return false;
    *index = it->second;
    return true;
}

void KerningCache::storeIndex(char32_t codePoint, uint32_t index) {
    if (codePoint < kDirect && index != kNoIndex) {
        directIndices_[codePoint] = index;
        return;
    }
    if (indices_.size() >= kMaxEntries) indices_.clear();
    indices_[codePoint] = index;
}

}  // namespace engine
