// Runs one script-level test inside the runtime, booted the way the host
// boots it:
//   1. the game folder is the resource root, a fresh scratch folder the
//      writable path;
//   2. the renderer-init entry runs for the first surface, which makes the
//      application delegate and launches World (search paths, Lua runtime,
//      start-up script "su", "onGameStart");
//   3. frames run with a fixed step until the test reports a verdict
//      through the Lua global "varnTestStatus" (0 running, 1 passed,
//      2 failed, 3 passed with checks skipped) or the frame budget is spent.
//      The step is set again before every frame: a test that changed it
//      fails (frames stand for time only under the fixed step).
// Exit status: 0 passed, 1 failed, 77 skipped (CTest's SKIP_RETURN_CODE),
// 2 bad usage.
// The start-up script of the test game reads the test's paths from the
// environment (VARN_LUA_TEST, VARN_LUA_TEST_LIB, VARN_LUA_TEST_WRITABLE;
// VARN_LUA_TEST_GL is "1" when the run has a real GL surface). Without
// VARN_SETTINGS the development settings are read (the test game's
// start-up script is protected with their key).
// The registrations the boot made are recorded by the binding helper's
// reference recorder; from the first frame on, the Lua global
// "varnTestRegistrations" answers them (see pushRegistrations), so that a
// sweep over every bound function needs no list of its own.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/director/GLView.h"
#include "engine/script/LuaBinding.h"
#include "host/HostServices.h"
#include "host/RendererInit.h"
#include "shared/Singleton.h"
#include "host/World.h"
#include "script/LuaSystem.h"

namespace {

struct Options {
    std::string game;
    std::string lib;
    std::string test;
    int frames = 600;
    int stackKb = 0;  // 0: the process's main thread
};

bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--game") o->game = value;
        else if (key == "--lib") o->lib = value;
        else if (key == "--test") o->test = value;
        else if (key == "--frames") o->frames = std::atoi(value);
        else if (key == "--stack-kb") o->stackKb = std::atoi(value);
        else return false;
    }
    return !o->game.empty() && !o->lib.empty() && !o->test.empty() && o->frames > 0 && o->stackKb >= 0;
}

// The runner changes into the game folder: paths given relative to the
// caller's folder are made absolute first.
std::string absolute(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

constexpr float kFixedStep = 1.0f / 60;
constexpr int kSkippedExit = 77;

// Puts the runner's step back; false (and a report, once) when the test had
// changed it.
bool restoreFixedStep(bool* reported) {
    engine::Director* director = engine::Director::getInstance();
    const float found = director->getFixedDeltaTime();
    if (found == kFixedStep) return true;
    director->setFixedDeltaTime(kFixedStep);
    if (!*reported) {
        std::fprintf(stderr, "[ FAIL ] the test changed the director's fixed step to %g (the runner's step is %g)\n",
                     static_cast<double>(found), static_cast<double>(kFixedStep));
        *reported = true;
    }
    return false;
}

std::string makeScratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/varn-lua-XXXXXX";
    if (!mkdtemp(pattern.data())) return "";
    return pattern + "/";
}

int runTest(Options options);

const char* kindName(engine::script::MemberRecord::Kind kind) {
    using Kind = engine::script::MemberRecord::Kind;
    switch (kind) {
        case Kind::ClassFunction: return "class";
        case Kind::Method: return "method";
        case Kind::Field: return "field";
        case Kind::ClassConstant: return "classconstant";
        case Kind::Global: return "global";
        case Kind::GlobalConstant: return "globalconstant";
    }
    return "?";
}

// What the boot registered (set before the boot, read by the Lua global).
engine::script::ReferenceRecorder gRegistrations;

// varnTestRegistrations() → {classes = {{name, base, file}},
//   members = {{kind, class, name, arguments, results, file}}}: kind is
// "class" (Class:f()), "method", "field", "classconstant", "global" or
// "globalconstant"; arguments and results are the script-side type texts
// of the reference ("number, Node?", "{Point}").
int pushRegistrations(lua_State* L) {
    lua_createtable(L, 0, 2);
    lua_createtable(L, static_cast<int>(gRegistrations.classes.size()), 0);
    int index = 1;
    for (const auto& c : gRegistrations.classes) {
        lua_createtable(L, 0, 3);
        lua_pushstring(L, c.cls->name.c_str());
        lua_setfield(L, -2, "name");
        if (c.cls->base) {
            lua_pushstring(L, c.cls->base->name.c_str());
            lua_setfield(L, -2, "base");
        }
        lua_pushstring(L, c.file.c_str());
        lua_setfield(L, -2, "file");
        lua_rawseti(L, -2, index++);
    }
    lua_setfield(L, -2, "classes");
    lua_createtable(L, static_cast<int>(gRegistrations.members.size()), 0);
    index = 1;
    for (const auto& m : gRegistrations.members) {
        lua_createtable(L, 0, 6);
        lua_pushstring(L, kindName(m.kind));
        lua_setfield(L, -2, "kind");
        if (m.cls) {
            lua_pushstring(L, m.cls->name.c_str());
            lua_setfield(L, -2, "class");
        }
        lua_pushstring(L, m.name.c_str());
        lua_setfield(L, -2, "name");
        lua_pushstring(L, (m.arguments ? m.arguments() : m.argumentText).c_str());
        lua_setfield(L, -2, "arguments");
        lua_pushstring(L, (m.results ? m.results() : m.resultText).c_str());
        lua_setfield(L, -2, "results");
        lua_pushstring(L, m.file.c_str());
        lua_setfield(L, -2, "file");
        lua_rawseti(L, -2, index++);
    }
    lua_setfield(L, -2, "members");
    return 1;
}

// Runs the whole test on a thread whose stack is `kb` KiB.
int runOnSmallStack(const Options& options, int kb) {
    struct Run {
        Options options;
        int status = 1;
    } run{options};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, static_cast<size_t>(kb) * 1024);
    pthread_t thread;
    auto body = [](void* p) -> void* {
        auto* r = static_cast<Run*>(p);
        r->status = runTest(r->options);
        return nullptr;
    };
    const int made = pthread_create(&thread, &attr, body, &run);
    pthread_attr_destroy(&attr);
    if (made != 0) {
        std::fprintf(stderr, "cannot start a thread with a %d KiB stack\n", kb);
        return 2;
    }
    pthread_join(thread, nullptr);
    return run.status;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "usage: varn-lua-test --game DIR --lib DIR --test FILE [--frames N] [--stack-kb N]\n"
        "  runs one script-level test inside the runtime; exit 0 when it passes,\n"
        "  77 when nothing failed but some checks were skipped\n"
        "  (settings: VARN_SETTINGS, by default the development settings)\n";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("varn-lua-test %s\n", VARN_VERSION);
            return 0;
        }
    }
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fputs(usage, stderr);
        return 2;
    }
    return options.stackKb > 0 ? runOnSmallStack(options, options.stackKb) : runTest(options);
}

namespace {

int runTest(Options options) {
    options.game = absolute(options.game);
    options.lib = absolute(options.lib);
    options.test = absolute(options.test);
    if (!std::getenv("VARN_SETTINGS")) engine::Settings::instance().loadFile(VARN_DEV_SETTINGS);
    engine::Settings::instance().loadFromEnvironment();
    const std::string writable = makeScratch();
    if (writable.empty()) {
        std::fprintf(stderr, "cannot make a scratch folder\n");
        return 2;
    }
    setenv("VARN_LUA_TEST", options.test.c_str(), 1);
    setenv("VARN_LUA_TEST_LIB", options.lib.c_str(), 1);
    setenv("VARN_LUA_TEST_WRITABLE", writable.c_str(), 1);
    if (chdir(options.game.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", options.game.c_str());
        return 2;
    }

    engine::FileUtils& files = engine::FileUtils::instance();
    files.setResourceRoot(options.game);
    files.setWritablePath(writable);
    engine::Director::getInstance()->setFixedDeltaTime(kFixedStep);

    // A real GL surface when the machine has headless EGL, as the desktop
    // host has; otherwise the engine's headless view (no textures then).
    std::string glError;
    engine::GLView* view = engine::GLView::createHeadless(1136, 640, &glError);
    if (view) {
        // Drawn through the GL renderer, as varn-run draws.
        engine::Director::getInstance()->setRenderer(view->renderer());
        varn::hostServices().glView = [view] { return view; };
    } else {
        std::fprintf(stderr, "no headless GL (%s): running without textures\n", glError.c_str());
    }
    setenv("VARN_LUA_TEST_GL", view ? "1" : "0", 1);

    engine::script::setReferenceRecorder(&gRegistrations);
    varn::rendererInit(1136, 640);
    engine::script::setReferenceRecorder(nullptr);

    varn::LuaSystem* lua = varn::Singleton<varn::LuaSystem>::Instance();
    if (lua_State* L = lua->getState()) {
        lua_pushcfunction(L, &pushRegistrations);
        lua_setglobal(L, "varnTestRegistrations");
    }
    int status = 0;
    int frame = 0;
    bool stepKept = true;
    bool stepReported = false;
    for (; frame < options.frames && status == 0; ++frame) {
        stepKept = restoreFixedStep(&stepReported) && stepKept;
        if (!engine::Director::getInstance()->mainLoop()) break;
        status = lua->executeGlobalFunction("varnTestStatus");
    }
    stepKept = restoreFixedStep(&stepReported) && stepKept;
    if (status == 0) std::fprintf(stderr, "no verdict after %d frames\n", frame);

    varn::Singleton<varn::World>::Instance()->shutdown();
    engine::Director::destroyInstance();
    if (view) view->release();
    engine::FileUtils::removeDirectory(writable);
    if (!stepKept) return 1;
    if (status == 3) return kSkippedExit;
    return status == 1 ? 0 : 1;
}

}  // namespace
