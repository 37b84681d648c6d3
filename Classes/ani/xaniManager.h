#pragma once
// The process-wide cache of loaded animations: the first request for a
// folder loads it through the one reader, later requests share the same
// AniData, and the last release destroys it. Main thread only.
#include <cstdint>
#include <map>

#include "ani/AniData.h"
#include "ani/AniParser.h"
#include "ani/xaniStrings/xaniStrs.h"

namespace an {

class xaniManager {
public:
    xaniManager() = default;
    ~xaniManager();
    xaniManager(const xaniManager&) = delete;
    xaniManager& operator=(const xaniManager&) = delete;

    // Creates the reader (ParserType_e); true when one was created. Must
    // precede GetAniData.
    bool Init(int type);
    // The shared animation of `path` (the folder exactly as spelt), loading
    // it on first use; each non-null result carries one reference.
    AniData* GetAniData(const char* path);
    // Gives one reference back; the last one destroys the animation. Unknown
    // and null paths are ignored.
    void ReleaseAniData(const char* path);
    // A new, unshared animation, or null when the file does not load.
    AniData* LoadData(const char* path);
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    // Destroys every animation, whatever its count, and the reader.
    void Free();

private:
    std::map<const char*, AniData*, const_char_key_less> entries_;
    AniParser* parser_ = nullptr;
};

}  // namespace an
