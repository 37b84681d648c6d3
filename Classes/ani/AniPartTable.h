#pragma once
// The parts of an animation node by name. Playing looks a part up for every
// track; scripts reach the same table as a Dictionary (`nodes`). A map of
// strings costs a tree node and a copy of the name per part, so until a
// script or tool asks for the dictionary the table is a sorted array of
// pooled names (xaniStrs.h) beside their parts; the first `dictionary()`
// call moves the entries into a Dictionary, which from then on is the table
// (what a script changes in it, later look-ups see).
//
// Like the dictionary it replaces, the table retains its parts and a name
// set again replaces the part it named.
#include <string_view>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Values.h"
#include "engine/scene/Node.h"

namespace an {

// The rule of every part collection scripts reach (the dictionary and the
// node's part lists): the node reads each element as a part.
bool isPartObject(const engine::Ref* object);
extern const char kOnlyPartsRefusal[];

class AniPartTable {
public:
    AniPartTable() = default;
    ~AniPartTable();
    AniPartTable(const AniPartTable&) = delete;
    AniPartTable& operator=(const AniPartTable&) = delete;

    // `name` null is the empty name.
    void set(const char* name, engine::Node* part);
    engine::Node* find(std::string_view name) const;
    // Every part once (the order is the names').
    template <class F>
    void forEach(F visit) const;
    // Gives back the room left over once every part is in.
    void shrink() { entries_.shrink_to_fit(); }
    // The table as a dictionary of nodes, made on the first call.
    engine::Dictionary* dictionary();

private:
    struct Entry {
        const char* name;    // pooled
        engine::Node* part;  // retained
    };
    std::vector<Entry>::const_iterator lowerBound(std::string_view name) const;

    std::vector<Entry> entries_;  // by name, strcmp order
    engine::RefPtr<engine::Dictionary> dictionary_;
};

template <class F>
void AniPartTable::forEach(F visit) const {
    if (dictionary_) {
        for (const auto& entry : dictionary_->entries()) visit(static_cast<engine::Node*>(entry.second));
        return;
    }
    for (const Entry& entry : entries_) visit(entry.part);
}

}  // namespace an
