#pragma once
// varn-run's profiling outputs: the frame trace (--trace FILE.json, with
// --trace-frames A:B) and the script sampler's folded stacks
// (--lua-profile FILE), started once the game has started and written when
// the run ends.
#include <string>

namespace varn_runner {

struct Options;

// How the files these write begin (an earlier one may be replaced).
extern const char* const kTraceFileStart;
extern const char* const kLuaProfileFileStart;

class ProfilingSession {
public:
    // False, with the reason, when a requested output cannot be started.
    bool start(const Options& options, std::string* error);
    // Writes what was recorded; false with the reason when a file cannot
    // be written. Prints the paths written.
    bool finish(std::string* error);

private:
    std::string tracePath_;
    std::string luaProfilePath_;
};

}  // namespace varn_runner
