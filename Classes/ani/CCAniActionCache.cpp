/*
 * Stores what was built for an action, keyed by action key and then part name, in three separate
 * stores: engine sequences by channel index, effect lists, and packed track programs. Inserts
 * overwrite what a key already holds, and lookups go through find, so asking for an unknown key
 * gives null and adds nothing. While valid_ is false, inserts do nothing and lookups come back
 * empty. hasCached tells whether a key has been filled.
 */
#include "ani/CCAniActionCache.h"

#include <algorithm>

#include "ani/xaniStrings/xaniStrs.h"

namespace an {

// The index is checked before the maps are touched, because operator[] creates the entry and
// hasCached then counts the key, whichever channel was written.
void CCAniActionCache::InsertAction(const std::string& actionKey, const std::string& partName, int index,
                                    engine::FiniteTimeAction* sequence) {
    if (!valid_ || index < 0 || index >= kChannels) return;
    actions_[actionKey][partName][static_cast<size_t>(index)] = sequence;
}

engine::FiniteTimeAction* CCAniActionCache::GetAction(const std::string& actionKey, const std::string& partName,
                                                      int index) const {
    if (!valid_ || index < 0 || index >= kChannels) return nullptr;
    auto action = actions_.find(actionKey);
    if (action == actions_.end()) return nullptr;
    auto part = action->second.find(partName);
    if (part == action->second.end()) return nullptr;
    return part->second[static_cast<size_t>(index)].get();
}

void CCAniActionCache::InsertEffAction(const std::string& actionKey, const std::string& partName,
                                       const EffInfoList& list) {
    if (!valid_) return;
    effects_[actionKey][partName] = list;
}

// The result points into the store itself, so it dangles after Clear, and a later insert for the
// same part changes what it shows.
const EffInfoList* CCAniActionCache::GetEffAction(const std::string& actionKey, const std::string& partName) const {
    if (!valid_) return nullptr;
    auto action = effects_.find(actionKey);
    if (action == effects_.end()) return nullptr;
    auto part = action->second.find(partName);
    return part == action->second.end() ? nullptr : &part->second;
}

// Binary search, which relies on the parts staying sorted by name. It gives the first name not
// less than the key, so callers must still compare for equality.
CCAniActionCache::PartPrograms::const_iterator CCAniActionCache::findPart(const PartPrograms& parts,
                                                                         std::string_view name) {
    return std::lower_bound(parts.begin(), parts.end(), name,
                            [](const auto& entry, std::string_view key) { return std::string_view(entry.first) < key; });
}

void CCAniActionCache::InsertProgram(const std::string& actionKey, std::string_view partName,
                                     AniTrackProgram* program) {
    // Like the sequences: a track that runs nothing leaves no entry, so the
    // key stays unknown until something was stored under it.
    if (!valid_ || !program || program->channelMask() == 0) return;
    PartPrograms& parts = programs_[actionKey];
    auto at = parts.begin() + (findPart(parts, partName) - parts.cbegin());
    // With parts "arm" and "leg", "head" lands on "leg": the names differ, so the new entry goes
    // in before it and the order holds.
    if (at != parts.end() && std::string_view(at->first) == partName) at->second = program;
    else parts.emplace(at, xaniStrs::Get(std::string(partName).c_str()), program);
}

AniTrackProgram* CCAniActionCache::GetProgram(const std::string& actionKey, std::string_view partName) const {
    if (!valid_) return nullptr;
    auto action = programs_.find(actionKey);
    if (action == programs_.end()) return nullptr;
    const PartPrograms& parts = action->second;
    auto at = findPart(parts, partName);
    return at != parts.end() && std::string_view(at->first) == partName ? at->second.get() : nullptr;
}

// Makes room ahead of a run of InsertProgram calls; the empty entry this may create does not count
// as cached.
void CCAniActionCache::reservePrograms(const std::string& actionKey, size_t parts) {
    if (!valid_ || parts == 0) return;
    auto action = programs_.find(actionKey);
    if (action == programs_.end()) programs_[actionKey].reserve(parts);
    else action->second.reserve(parts);
}

bool CCAniActionCache::hasCached(const std::string& actionKey, bool effectMode) const {
    if (!valid_) return false;
    if (effectMode) return effects_.count(actionKey) != 0;
    if (actions_.count(actionKey) != 0) return true;
    auto programs = programs_.find(actionKey);  // an entry may hold only reserved room
    return programs != programs_.end() && !programs->second.empty();
}

// Leaves valid_ as it was, so a valid cache can be filled again straight away.
void CCAniActionCache::Clear() {
    actions_.clear();
    effects_.clear();
    programs_.clear();
}

}  // namespace an
