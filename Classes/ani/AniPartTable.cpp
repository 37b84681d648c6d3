/*
 * Keeps parts sorted by pooled name and finds them by binary search until `dictionary()` is first
 * called; from then on `set` and `find` go to the Dictionary alone. Only one of the two stores is
 * in use at a time, so each method tests `dictionary_` first. `set` ignores a null part.
 */
#include "ani/AniPartTable.h"

#include <algorithm>
#include <string>

#include "ani/xaniStrings/xaniStrs.h"
#include "engine/scene/Node.h"

namespace an {

const char kOnlyPartsRefusal[] = "this collection holds only parts (nodes)";

bool isPartObject(const engine::Ref* object) { return dynamic_cast<const engine::Node*>(object) != nullptr; }

AniPartTable::~AniPartTable() {
    for (const Entry& entry : entries_) entry.part->release();
}

std::vector<AniPartTable::Entry>::const_iterator AniPartTable::lowerBound(std::string_view name) const {
    return std::lower_bound(entries_.begin(), entries_.end(), name,
                            [](const Entry& entry, std::string_view key) { return std::string_view(entry.name) < key; });
}

void AniPartTable::set(const char* name, engine::Node* part) {
    if (!part) return;
    if (dictionary_) {
        dictionary_->setObject(part, name ? name : "");
        return;
    }
    const char* pooled = xaniStrs::Get(name);
    // Retained before the old part is released, so setting the same part again under its name
    // cannot drop its last reference.
    part->retain();
    auto at = entries_.begin() + (lowerBound(pooled) - entries_.cbegin());
    if (at != entries_.end() && std::string_view(at->name) == pooled) {
        engine::Node* old = at->part;
        at->part = part;
        old->release();
        return;
    }
    entries_.insert(at, Entry{pooled, part});
}

engine::Node* AniPartTable::find(std::string_view name) const {
    if (dictionary_) return static_cast<engine::Node*>(dictionary_->objectForKey(std::string(name)));
    auto at = lowerBound(name);
    return at != entries_.end() && std::string_view(at->name) == name ? at->part : nullptr;
}

engine::Dictionary* AniPartTable::dictionary() {
    if (dictionary_) return dictionary_.get();
    dictionary_ = engine::Dictionary::create();
    dictionary_->restrictTo(isPartObject, kOnlyPartsRefusal);
    for (const Entry& entry : entries_) {
        // The Dictionary takes its own reference before the table gives up its one. Emptying
        // `entries_` afterwards keeps the destructor from releasing the parts again.
        dictionary_->setObject(entry.part, entry.name);
        entry.part->release();
    }
    std::vector<Entry>().swap(entries_);
    return dictionary_.get();
}

}  // namespace an
