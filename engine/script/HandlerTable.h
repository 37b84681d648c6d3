#pragma once
// The registry slots of a state's live handlers, by handler id (internal to
// engine/script). Open addressing on the id's low bits: ids are handed out
// one after another, so neighbours rarely collide and a look-up is a mask
// and a compare. A released handler leaves nothing behind (deletion by
// backward shift, no tombstones), and the table shrinks as handlers go, so
// its size follows the handlers alive, not the handlers ever made.
#include <cstddef>
#include <vector>

namespace engine::script {

class HandlerTable {
public:
    // The slot of a live id (> 0), or null.
    int* find(int id) {
        if (count_ == 0 || id <= 0) return nullptr;
        for (size_t i = home(id);; i = next(i)) {
            Entry& e = entries_[i];
            if (e.id == id) return &e.ref;
            if (e.id == 0) return nullptr;
        }
    }

    // `id` must be new (> 0).
    void insert(int id, int ref) {
        if ((count_ + 1) * 2 > entries_.size()) rehash(entries_.empty() ? 16 : entries_.size() * 2);
        size_t i = home(id);
        while (entries_[i].id != 0) i = next(i);
        entries_[i] = Entry{id, ref};
        ++count_;
    }

    void erase(int id) {
        if (count_ == 0) return;
        size_t hole = home(id);
        while (entries_[hole].id != id) {
            if (entries_[hole].id == 0) return;
            hole = next(hole);
        }
        // Moves back every later entry of the run that may sit in the hole.
        for (size_t j = next(hole); entries_[j].id != 0; j = next(j)) {
            const size_t h = home(entries_[j].id);
            const bool stays = hole <= j ? (hole < h && h <= j) : (hole < h || h <= j);
            if (!stays) {
                entries_[hole] = entries_[j];
                hole = j;
            }
        }
        entries_[hole] = Entry{};
        --count_;
        if (entries_.size() > 16 && count_ * 8 < entries_.size()) rehash(entries_.size() / 2);
    }

    size_t size() const { return count_; }
    size_t capacity() const { return entries_.size(); }

private:
    struct Entry {
        int id = 0;  // 0: free
        int ref = 0;
    };
    size_t home(int id) const { return static_cast<size_t>(id) & (entries_.size() - 1); }
    size_t next(size_t i) const { return (i + 1) & (entries_.size() - 1); }

    void rehash(size_t capacity) {
        std::vector<Entry> old;
        old.swap(entries_);
        entries_.assign(capacity, Entry{});
        count_ = 0;
        for (const Entry& e : old)
            if (e.id != 0) insert(e.id, e.ref);
    }

    std::vector<Entry> entries_;  // a power of two long
    size_t count_ = 0;
};

}  // namespace engine::script
