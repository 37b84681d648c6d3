#pragma once
// One loaded animation: its node tree, actions and sub-actions, filled once
// from a reader and never changed afterwards. Shared by reference count
// through the data manager.
#include <cstdint>
#include <string>
#include <vector>

#include "ani/AniRecords.h"

namespace an {

class AniParser;

class AniData {
public:
    // Memory estimates per record, used for the figures below.
    static constexpr int32_t kNodeMem = 92;
    static constexpr int32_t kFrameMem = 96;

    AniData() = default;
    virtual ~AniData() = default;
    AniData(const AniData&) = delete;
    AniData& operator=(const AniData&) = delete;

    // Pulls everything out of a reader whose Parser just succeeded. Fails
    // when no node was read or a reader refuses its actions; the caller then
    // destroys the partly filled object.
    bool Init(AniParser* parser);

    const char* Name() const { return name_.c_str(); }
    const char* Version() const { return version_.c_str(); }
    const char* Type() const { return type_.c_str(); }
    int32_t FPS() const { return fps_; }
    const std::vector<AniNodeData>& GetNodes() const { return nodes_; }
    const std::vector<AniActionInfo>& GetActions() const { return actions_; }
    const std::vector<AniActionInfo>& GetSubActions() const { return subActions_; }

    // The first action (sub-action) of that name, or null; null never matches.
    const AniActionInfo* GetAction(const char* name) const;
    const AniActionInfo* GetSubAction(const char* name) const;

    int32_t NodeCount() const { return nodeCount_; }
    int32_t ActionFrameCount() const { return actionFrameCount_; }
    int32_t SubActionFrameCount() const { return subActionFrameCount_; }
    int32_t NodesMem() const { return nodesMem_; }
    int32_t ActionsMem() const { return actionsMem_; }
    int32_t SubActionsMem() const { return subActionsMem_; }
    int32_t Mem() const;

    // Not synchronised: main thread only.
    void AddRefCount() { ++refCount_; }
    void SubRefCount() { --refCount_; }
    int32_t GetRefCount() const { return refCount_; }

private:
    std::string name_;
    std::string version_;
    std::string type_;
    int32_t fps_ = 0;
    std::vector<AniNodeData> nodes_;
    std::vector<AniActionInfo> actions_;
    std::vector<AniActionInfo> subActions_;
    int32_t nodeCount_ = 0;
    int32_t actionFrameCount_ = 0;
    int32_t subActionFrameCount_ = 0;
    int32_t nodesMem_ = 0;
    int32_t actionsMem_ = 0;
    int32_t subActionsMem_ = 0;
    int32_t refCount_ = 0;
};

}  // namespace an
