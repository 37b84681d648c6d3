#pragma once
// Command line of varn-run:
//   varn-run GAME_DIR [--headless] [--size WxH] [--frames N] [--fixed-dt S]
//            [--screenshot FILE.png] [--writable DIR] [--events FILE] [--watch]
//            [--stats] [--no-batching] [--exit-on-lua-error] [--force]
//            [--trace FILE.json [--trace-frames A:B]] [--lua-profile FILE]
//            [--record FILE] [--screenshot-at N:FILE]... [--error-screen]
#include <string>
#include <utility>
#include <vector>

namespace varn_runner {

struct Options {
    std::string gameDir;
    bool headless = false;
    int width = 1136;
    int height = 640;
    int frames = -1;        // -1: headless 60, windowed until the window closes
    float fixedDt = 0;      // 0: headless 1/60, windowed the clock
    std::string screenshot;
    std::string writable;
    std::string events;     // scripted window events (LifeCycle.h)
    bool watch = false;     // reload the scripts when a file of the game changes (Watch.h)
    bool exitOnLuaError = false;  // end the run (non-zero) at the first Lua error
    bool help = false;      // --help: print the usage and stop
    bool stats = false;     // display statistics on from the start
    bool batching = true;   // the renderer merges draws (--no-batching: one call per command)
    bool version = false;   // --version
    bool force = false;     // --force: the outputs may replace any file
    std::string trace;      // the frame trace (Trace Event Format JSON)
    long traceFirstFrame = 0, traceLastFrame = -1;  // --trace-frames A:B (-1: to the end)
    std::string luaProfile; // the script sampler's folded stacks
    std::string record;     // the window session's input, in the --events format
    bool errorScreen = false;  // --error-screen: the error screen headless too (a window always has it)
    std::vector<std::pair<int, std::string>> screenshotsAt;  // frame and PNG file, in frame order
};

// False with a message in `error` for an unknown option or a bad value.
bool parseOptions(int argc, char** argv, Options* out, std::string* error);
const char* usageText();

}  // namespace varn_runner
