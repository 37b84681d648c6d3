/*
 * Reads the command line into Options and holds the usage text. parseOptions goes through the
 * arguments once, left to right, checking each value as it is read; rules that involve two options
 * wait until the loop is over, so they hold whatever order the options were given in. The first
 * problem ends the parse with a message in the caller's error string, and fields set before it
 * keep their new values, so Options is of use only after a true result.
 */
#include "RunnerOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace varn_runner {

namespace {

// The options that name a file or folder: where their value goes.
std::string* pathOption(Options* o, const std::string& arg) {
    // The result points into the caller's Options, so parseOptions can store the value without a
    // branch for each option. A new file or folder option needs a line here and one in the usage
    // text.
    if (arg == "--screenshot") return &o->screenshot;
    if (arg == "--writable") return &o->writable;
    if (arg == "--events") return &o->events;
    if (arg == "--trace") return &o->trace;
    if (arg == "--lua-profile") return &o->luaProfile;
    if (arg == "--record") return &o->record;
    return nullptr;
}

// Accepts a whole decimal number from 1 to 1000000 and leaves *out alone otherwise. "60" passes;
// "60x" stops strtol before the end of the text, and an empty text leaves end at its start.
bool parsePositiveInt(const char* text, int* out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    // The upper limit also catches overflow, which strtol reports as LONG_MAX, and keeps the value
    // within int.
    if (end == text || *end != '\0' || v <= 0 || v > 1000000) return false;
    *out = int(v);
    return true;
}

}  // namespace

// Written by hand, so it has to be kept in step with the code: the options with parseOptions, the
// event names with knownEvent, and the headless defaults of 60 frames and 1/60 s with frameCountOf
// and fixedStepOf.
const char* usageText() {
    return "usage: varn-run GAME_DIR [--headless] [--size WxH] [--frames N] [--fixed-dt S]\n"
           "                [--screenshot FILE.png] [--writable DIR] [--events FILE] [--watch]\n"
           "                [--stats] [--no-batching] [--exit-on-lua-error] [--force]\n"
           "                [--trace FILE.json [--trace-frames A:B]] [--lua-profile FILE]\n"
           "                [--record FILE] [--screenshot-at N:FILE]... [--error-screen]\n"
           "       varn-run --help | --version\n"
           "  --headless           draw without a window (EGL surfaceless); 60 frames unless --frames\n"
           "  --size WxH           frame size in pixels (default 1136x640)\n"
           "  --frames N           frames to run (windowed: until the window closes)\n"
           "  --fixed-dt S         seconds per frame (headless default 1/60)\n"
           "  --screenshot FILE    write the last frame as a PNG (never into the game or the writable\n"
           "                       folder; an existing file other than a PNG is kept unless --force)\n"
           "  --force              let the outputs (screenshots, trace, profile, record) replace any file\n"
           "  --writable DIR       the writable folder (updates, caches, user defaults); by default\n"
           "                       $XDG_DATA_HOME/varn/NAME (~/.local/share/varn/NAME), NAME being the\n"
           "                       setting game_name or the game folder's name\n"
           "  --events FILE        window events at given frames, one a line: FRAME EVENT [ARGS]\n"
           "                       (focus-lost, focus-gained, minimize, restore, pause, resume, back, menu,\n"
           "                       touch-began|moved|ended|cancelled ID X Y, text TEXT, delete, return, quit,\n"
           "                       key r|f3)\n"
           "  --watch              reload the scripts when a file of the game folder changes\n"
           "                       (runs until closed or killed unless --frames is given)\n"
           "  --stats              print draw calls, batches, culled quads and frame times every 60 frames\n"
           "                       (F3 in the window, or Director:setDisplayStats(true), shows them on screen)\n"
           "  --no-batching        draw every command on its own (to compare with the batched frames)\n"
           "  --exit-on-lua-error  end the run at the first Lua error, exit code 8\n"
           "  --trace FILE.json    write a frame trace (Trace Event Format: Perfetto, about:tracing)\n"
           "  --trace-frames A:B   trace frames A to B only (counted from 0; B empty: to the end)\n"
           "  --lua-profile FILE   sample the scripts (LuaJIT's profiler) and write folded stacks\n"
           "  --record FILE        write the window session's input as an events file (replay it\n"
           "                       with --events FILE --fixed-dt S --headless)\n"
           "  --screenshot-at N:FILE  write frame N (from 0) as a PNG; may be given several times\n"
           "  --error-screen       show Lua errors on an error screen headless too (a window always\n"
           "                       does): R (key r in --events) reloads the scripts, Escape quits\n"
           "  --help, --version    this text, the version\n"
           "Settings: VARN_SETTINGS names the settings file, otherwise GAME_DIR/varn.conf;\n"
           "VARN_SET=\"key=value;...\" overrides entries of either for one run.\n"
           "Exit codes: 0 done, 2 bad command line, folder or screenshot path, 3 no start-up script,\n"
           "4 no GL context (or no display without --headless), 5 the game did not start (the\n"
           "start-up script does not compile, or defines no onGameStart), 6 screenshot not written,\n"
           "7 the start-up script does not open, 8 a Lua error (--exit-on-lua-error).\n";
}

bool parseOptions(int argc, char** argv, Options* o, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Fetches the value of the current option and moves i onto it, so the loop's own increment
        // then goes on to the next option. A null result means the error is already set and the
        // caller only has to return false.
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return nullptr;
            }
            // The next argument is taken as it stands, even with a leading dash: "--frames
            // --stats" fails on the value "--stats" instead of turning the statistics on.
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            o->help = true;
            // Returns before the checks below the loop, so help and version need no game folder
            // and what follows them is not looked at. A bad argument ahead of them still fails.
            return true;
        } else if (arg == "--version") {
            o->version = true;
            return true;
        } else if (arg == "--exit-on-lua-error") {
            o->exitOnLuaError = true;
        } else if (arg == "--headless") {
            o->headless = true;
        } else if (arg == "--stats") {
            o->stats = true;
        } else if (arg == "--no-batching") {
            o->batching = false;
        } else if (arg == "--size") {
            const char* v = value("--size");
            if (!v) return false;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            // The fourth conversion is there to catch trailing text: "1136x640" fills three fields
            // and passes, "1136x640p" fills four and "1136" only one. The numbers go to locals
            // first, so a refused size leaves the width and height as they were.
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w <= 0 ||
                h <= 0 || w > 16384 || h > 16384) {
                *error = std::string("--size wants WIDTHxHEIGHT, got ") + v;
                return false;
            }
            o->width = w;
            o->height = h;
        } else if (arg == "--frames") {
            const char* v = value("--frames");
            if (!v) return false;
            // Zero is refused here, which matters because frameCountOf takes a count of 0 or less
            // as not given.
            if (!parsePositiveInt(v, &o->frames)) {
                *error = std::string("--frames wants a positive number, got ") + v;
                return false;
            }
        } else if (arg == "--fixed-dt") {
            const char* v = value("--fixed-dt");
            if (!v) return false;
            char* end = nullptr;
            double dt = std::strtod(v, &end);
            // Written as !(dt > 0) rather than dt <= 0 so that "nan", which strtod accepts, is
            // refused as well; the limit of 10 stops "inf".
            if (end == v || *end != '\0' || !(dt > 0) || dt > 10) {
                *error = std::string("--fixed-dt wants seconds above 0, got ") + v;
                return false;
            }
            o->fixedDt = float(dt);
        } else if (std::string* path = pathOption(o, arg)) {
            // Passes the option's own name for the message. An option given twice keeps the last
            // value.
            const char* v = value(arg.c_str());
            if (!v) return false;
            *path = v;
        } else if (arg == "--force") {
            o->force = true;
        } else if (arg == "--error-screen") {
            o->errorScreen = true;
        } else if (arg == "--screenshot-at") {
            const char* v = value("--screenshot-at");
            if (!v) return false;
            int frame = -1, used = 0;
            // %n stores the number of characters read but does not count as a conversion, hence
            // the comparison with 1. "12:a.png" gives frame 12 and used 3, so the path starts at v
            // + 3.
            if (std::sscanf(v, "%d:%n", &frame, &used) != 1 || frame < 0 || v[used] == '\0') {
                *error = std::string("--screenshot-at wants FRAME:FILE.png, got ") + v;
                return false;
            }
            for (const auto& shot : o->screenshotsAt) {
                // The frame loop compares only its next pending screenshot with the current frame
                // and moves on by one when it matches. A second entry for the same frame would
                // never match and would hold up those after it.
                if (shot.first == frame) {
                    *error = "--screenshot-at gives frame " + std::to_string(frame) + " twice";
                    return false;
                }
            }
            o->screenshotsAt.emplace_back(frame, v + used);
        } else if (arg == "--trace-frames") {
            const char* v = value("--trace-frames");
            if (!v) return false;
            long first = -1, last = -1;
            int used = 0;
            // "5:9" reads two numbers and ends at used 3. "5:" reads one, so the second pattern
            // accepts it as an open range. "5:9x" fails both: the first stops at the x, and the
            // second stops right after the colon with text left over.
            const bool bounded = std::sscanf(v, "%ld:%ld%n", &first, &last, &used) == 2 && v[used] == '\0';
            const bool open = !bounded && std::sscanf(v, "%ld:%n", &first, &used) == 1 && v[used] == '\0';
            if ((!bounded && !open) || first < 0 || (bounded && last < first)) {
                *error = std::string("--trace-frames wants FIRST:LAST frame numbers (FIRST <= LAST), got ") + v;
                return false;
            }
            o->traceFirstFrame = first;
            // A bounded range has a last frame of at least 0, so -1 is free to mean no end.
            o->traceLastFrame = bounded ? last : -1;
        } else if (arg == "--watch") {
            o->watch = true;
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (o->gameDir.empty()) {
            o->gameDir = arg;
        } else {
            *error = "only one game folder can be run, got a second: " + arg;
            return false;
        }
    }
    if (o->gameDir.empty()) {
        *error = "no game folder given";
        return false;
    }
    // Checked after the loop because --headless may come after --record.
    if (!o->record.empty() && o->headless) {
        *error = "--record records a window session: a headless run has no input to record";
        return false;
    }
    // Pairs compare by frame first, so the list ends up in the rising order in which the frame
    // loop works through it, whatever order the options came in.
    std::sort(o->screenshotsAt.begin(), o->screenshotsAt.end());
    // Any range other than 0 to -1 counts as given: "--trace-frames 2:5" without --trace is
    // refused here instead of being ignored.
    if (o->trace.empty() && (o->traceFirstFrame != 0 || o->traceLastFrame != -1)) {
        *error = "--trace-frames needs --trace FILE.json";
        return false;
    }
    return true;
}

}  // namespace varn_runner
