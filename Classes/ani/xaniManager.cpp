/*
 * Shares loaded animations by path text and counts their users. GetAniData looks in the map and
 * turns to LoadData on a miss, and ReleaseAniData undoes one successful get. The map's keys point
 * into the xaniStrs pool, so no lookup may follow the pool's release while entries remain.
 */
#include "ani/xaniManager.h"

namespace an {

xaniManager::~xaniManager() { Free(); }

bool xaniManager::Init(int type) {
    // Only the reader is replaced here; animations already in the map stay.
    if (parser_) parser_->Free();
    parser_ = AniParser::Create(type);
    return parser_ != nullptr;
}

AniData* xaniManager::LoadData(const char* path) {
    if (!parser_ || !path || !parser_->Parser(path)) return nullptr;
    AniData* data = new AniData();
    if (!data->Init(parser_)) {
        delete data;
        return nullptr;
    }
    return data;
}

AniData* xaniManager::GetAniData(const char* path) {
    if (!path) return nullptr;
    // Keys compare by text, so the caller's buffer needn't be the pooled pointer.
    auto found = entries_.find(path);
    if (found != entries_.end()) {
        found->second->AddRefCount();
        return found->second;
    }
    AniData* data = LoadData(path);
    if (!data) return nullptr;
    // A path the pool refuses (longer than a block) would be keyed as "":
    // it could never be found or released again, so it is not kept.
    const char* key = xaniStrs::Get(path);
    if (*path && !*key) {
        delete data;
        return nullptr;
    }
    // The pooled pointer is stored because the caller's path may not outlive the call.
    entries_.emplace(key, data);
    data->AddRefCount();
    return data;
}

void xaniManager::ReleaseAniData(const char* path) {
    if (!path) return;
    auto found = entries_.find(path);
    if (found == entries_.end()) return;
    found->second->SubRefCount();
    if (found->second->GetRefCount() != 0) return;
    delete found->second;
    entries_.erase(found);
}

void xaniManager::Free() {
    for (auto& entry : entries_) delete entry.second;
    entries_.clear();
    if (parser_) parser_->Free();
    parser_ = nullptr;
}

}  // namespace an
