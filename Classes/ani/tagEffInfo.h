#pragma once
// One entry of an effect play list: the builder collects them from an
// effect track's key frames and hands the list to the combined-effect part.
#include <cstdint>
#include <vector>

namespace an {

struct tagEffInfo {
    int32_t firstFrame = 0;  // the key frame's subFirstFrame
    int32_t frameCount = 0;  // subFrameCount
    int32_t playMode = 0;    // subPlayMode
    float delay = 0;         // seconds before this entry starts
    bool visible = false;
};

using EffInfoList = std::vector<tagEffInfo>;

}  // namespace an
