/*
 * Counts frames and, while statistics are on, prints averages over each interval. The start
 * readings are shared state: a negative wallStart_ means no interval is open, and switching the
 * statistics off returns to that, so time spent off never enters an average.
 */
#include "FrameStats.h"

#include <time.h>

#include <cstdio>

#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/gl/GL.h"

namespace varn_runner {

namespace {

double seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace

bool FrameStats::on() const { return always_ || engine::Director::getInstance()->isDisplayStats(); }

void FrameStats::frameDone() {
    ++totalFrames_;
    if (!on()) {
        wallStart_ = cpuStart_ = -1;
        frames_ = 0;
        return;
    }
    if (wallStart_ < 0) {
        // The interval starts after this frame.
        wallStart_ = seconds(CLOCK_MONOTONIC);
        // This clock covers the calling thread only, so frameDone and finish belong on the thread
        // that runs the frames.
        cpuStart_ = seconds(CLOCK_THREAD_CPUTIME_ID);
        processStart_ = seconds(CLOCK_PROCESS_CPUTIME_ID);
        return;
    }
    // With an interval of 60, frame 1 only starts the clocks and the lines come at frames 61 and
    // 121.
    if (++frames_ >= interval_) print();
}

void FrameStats::finish() {
    if (frames_ > 0 && on()) print();
}

// Divides by frames_, so both callers make sure it is above 0.
void FrameStats::print() {
    // The frames of the interval are finished before the clock is read
    // (headless, nothing else waits for the rasteriser).
    glFinish();
    const double wall = seconds(CLOCK_MONOTONIC), cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
    const double process = seconds(CLOCK_PROCESS_CPUTIME_ID);
    const engine::RenderStats& s = engine::Director::getInstance()->getRenderStats();
    std::printf("varn-run: frame %llu: %u draw calls, %u commands, %u batches, %u culled; "
                "%.2f ms per frame, %.2f ms main-thread CPU, %.2f ms process CPU\n",
                static_cast<unsigned long long>(totalFrames_), s.drawCalls, s.commands, s.batches, s.culled,
                (wall - wallStart_) * 1000 / frames_, (cpu - cpuStart_) * 1000 / frames_,
                (process - processStart_) * 1000 / frames_);
    std::fflush(stdout);
    // The same readings open the next interval, leaving no gap between lines.
    wallStart_ = wall;
    cpuStart_ = cpu;
    processStart_ = process;
    frames_ = 0;
}

}  // namespace varn_runner
