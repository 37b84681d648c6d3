#pragma once
// The runner's printed statistics: with --stats, or while the director's
// display statistics are on (Director:setDisplayStats(true), F3: the
// on-screen overlay), one line every
// `interval` frames with the last frame's draw calls, submitted commands,
// batches and culled primitives, and the wall, main-thread CPU and process
// CPU time (all threads: a software rasteriser's too) per frame over the
// interval.
#include <cstdint>

namespace varn_runner {

class FrameStats {
public:
    explicit FrameStats(bool always, int interval = 60) : always_(always), interval_(interval) {}
    // After each frame.
    void frameDone();
    // At the end of the run: a line for the frames since the last one.
    void finish();

private:
    void print();
    bool on() const;

    bool always_;
    int interval_;
    int frames_ = 0;
    uint64_t totalFrames_ = 0;
    double wallStart_ = -1, cpuStart_ = -1, processStart_ = -1;
};

}  // namespace varn_runner
