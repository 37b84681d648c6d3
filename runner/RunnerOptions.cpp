#include "RunnerOptions.h"

#include <cstdio>
#include <cstdlib>

namespace varn_runner {

namespace {

bool parsePositiveInt(const char* text, int* out) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v <= 0 || v > 1000000) return false;
    *out = int(v);
    return true;
}

}  // namespace

const char* usageText() {
    return "usage: varn-run GAME_DIR [--headless] [--size WxH] [--frames N] [--fixed-dt S]\n"
           "                [--screenshot FILE.png] [--writable DIR] [--events FILE] [--watch]\n"
           "                [--stats] [--no-batching] [--exit-on-lua-error] [--force]\n"
           "       varn-run --help | --version\n"
           "  --headless           draw without a window (EGL surfaceless); 60 frames unless --frames\n"
           "  --size WxH           frame size in pixels (default 1136x640)\n"
           "  --frames N           frames to run (windowed: until the window closes)\n"
           "  --fixed-dt S         seconds per frame (headless default 1/60)\n"
           "  --screenshot FILE    write the last frame as a PNG (never into the game or the writable\n"
           "                       folder; an existing file other than a PNG is kept unless --force)\n"
           "  --force              let the screenshot replace any existing file\n"
           "  --writable DIR       the writable folder (updates, caches, user defaults); by default\n"
           "                       $XDG_DATA_HOME/varn/NAME (~/.local/share/varn/NAME), NAME being the\n"
           "                       setting game_name or the game folder's name\n"
           "  --events FILE        window events at given frames, one a line: FRAME EVENT [ARGS]\n"
           "                       (focus-lost, focus-gained, minimize, restore, pause, resume, back, menu,\n"
           "                       touch-began|moved|ended|cancelled ID X Y, text TEXT, delete, return, quit)\n"
           "  --watch              reload the scripts when a file of the game folder changes\n"
           "                       (runs until closed or killed unless --frames is given)\n"
           "  --stats              print draw calls, batches, culled quads and frame times every 60 frames\n"
           "  --no-batching        draw every command on its own (to compare with the batched frames)\n"
           "  --exit-on-lua-error  end the run at the first Lua error, exit code 8\n"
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
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            o->help = true;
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
            if (!parsePositiveInt(v, &o->frames)) {
                *error = std::string("--frames wants a positive number, got ") + v;
                return false;
            }
        } else if (arg == "--fixed-dt") {
            const char* v = value("--fixed-dt");
            if (!v) return false;
            char* end = nullptr;
            double dt = std::strtod(v, &end);
            if (end == v || *end != '\0' || !(dt > 0) || dt > 10) {
                *error = std::string("--fixed-dt wants seconds above 0, got ") + v;
                return false;
            }
            o->fixedDt = float(dt);
        } else if (arg == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return false;
            o->screenshot = v;
        } else if (arg == "--writable") {
            const char* v = value("--writable");
            if (!v) return false;
            o->writable = v;
        } else if (arg == "--events") {
            const char* v = value("--events");
            if (!v) return false;
            o->events = v;
        } else if (arg == "--force") {
            o->force = true;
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
    return true;
}

}  // namespace varn_runner
