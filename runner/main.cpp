// varn-run: the desktop host. It boots the library as the Java shell does on
// the device (renderer-init entry → application delegate → World::init and
// the start-up script), then drives the frame loop: headless for a number
// of frames and a screenshot, or in a window until it is closed, with the
// mouse as touches.
#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FrameLoop.h"
#include "LifeCycle.h"
#include "OutputFiles.h"
#include "RunnerOptions.h"
#include "SessionRecorder.h"
#include "StartupScript.h"
#include "Tracing.h"
#include "Watch.h"
#include "desktop/DesktopBackends.h"
#include "engine/base/Settings.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextInput.h"
#include "engine/script/LuaEngine.h"
#include "engine/textures/TextureCache.h"
#include "host/HostServices.h"
#include "host/RendererInit.h"
#include "host/World.h"
#include "shared/Singleton.h"

namespace {

// Exit statuses of the process, numbered apart so that a calling script can tell, say, a missing
// start-up script (3) from one that will not open (7). kUsage also covers folders that cannot be
// found, made, entered or watched, and an event script that does not load.
enum ExitCode {
    kOk = 0,
    kUsage = 2,
    kNoStartupScript = 3,
    kNoGLContext = 4,
    kLaunchFailed = 5,
    kScreenshotFailed = 6,
    kStartupScriptUnreadable = 7,
    kLuaError = 8,
};

// Resolves links and relative parts against the current folder, so it has to run before main
// changes folder. realpath allocates the result, which is copied and freed here. A path that does
// not exist cannot be resolved and comes back unchanged.
std::string absolute(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

// stat follows symbolic links, so a link to a folder counts as a folder. A path that cannot be
// examined answers false, just like one of another kind.
bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True when the game's Lua state has a global function `name`.
bool hasGlobalFunction(const char* name) {
    engine::LuaEngine* engine = engine::LuaEngine::existingEngine();
    lua_State* L = engine ? engine->getLuaState() : nullptr;
    if (!L) return false;
    lua_getglobal(L, name);
    const bool found = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return found;
}

// Whether a window can be shown: a display to open it on, and a video
// driver that shows one (SDL's offscreen and dummy drivers draw nowhere).
std::string whyNoWindow() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return std::string("SDL_VIDEODRIVER=") + driver + " shows no window";
    if (!driver && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return std::string();
}

// Sound goes to a device when there is one; otherwise SDL's default
// driver prints the sound library's errors line by line before failing.
// With no device in sight, SDL's dummy output is picked, said once.
void chooseSoundOutput() {
    if (std::getenv("SDL_AUDIODRIVER")) return;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string sockets[] = {runtime ? std::string(runtime) + "/pulse/native" : std::string(),
                                   runtime ? std::string(runtime) + "/pipewire-0" : std::string()};
    if (std::getenv("PULSE_SERVER")) return;
    for (const std::string& s : sockets)
        if (!s.empty() && access(s.c_str(), F_OK) == 0) return;
    if (access("/dev/snd", F_OK) == 0) return;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::fprintf(stderr, "varn-run: no sound device: sound goes to SDL's dummy output\n");
}

// The writable folder when none is given: one per game, so that one
// game's patches and saved state never reach another.
std::string defaultWritableFolder(const std::string& gameDir) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = (xdg && *xdg) ? xdg : std::string(home ? home : "/tmp") + "/.local/share";
    std::string name = engine::Settings::instance().getString("game_name");
    if (name.empty()) name = varn_output::nameOf(gameDir);
    for (char& c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    if (name.empty() || name == "." || name == "..") name = "game";
    return base + "/varn/" + name;
}

// The run from the command line to the exit code, a method a step. Each
// step up to the game's start returns false when the run ends there, with
// its exit code in exitCode() (the reason printed).
class Run {
public:
    bool readCommandLine(int argc, char** argv);
    // Everything that can be refused before a window opens or the game runs.
    bool prepareGame() {
        return resolvePaths() && loadEvents() && loadSettings() && prepareWritableFolder() && refuseOutputs() &&
               checkStartupScript() && checkWindow() && enterGameFolder();
    }
    bool boot() { return openView() && startWatching() && prepareFrameLoop() && launchGame(); }
    // The frame loop, then the shut-down; the run's exit code.
    int play();
    int exitCode() const { return exitCode_; }

private:
    bool resolvePaths();
    bool loadEvents();
    bool loadSettings();
    bool prepareWritableFolder();
    bool refuseOutputs();
    bool refusedOutput(const std::string& path, const char* option, const std::string& ownStart);
    bool checkStartupScript();
    bool checkWindow();
    bool enterGameFolder();
    bool openView();
    bool startWatching();
    bool prepareFrameLoop();
    bool launchGame();
    // The exit code of a run that reached the end of its frame loop.
    void reportOutcome(const varn_runner::FrameLoop& loop);
    void shutDown();
    // Prints "varn-run: MESSAGE" and ends the run with `code`.
    bool stop(int code, const std::string& message);

    varn_runner::Options options_;
    varn_runner::EventScript events_;
    bool settingsFound_ = false;  // a varn.conf, or the file VARN_SETTINGS names
    std::string startupScript_;   // where World will find "su"
    varn_runner::FolderWatch watch_;
    engine::GLView* view_ = nullptr;
    std::unique_ptr<varn_runner::FrameLoop> loop_;
    std::string error_;
    int exitCode_ = kOk;
};

bool Run::stop(int code, const std::string& message) {
    std::fprintf(stderr, "varn-run: %s\n", message.c_str());
    exitCode_ = code;
    return false;
}

bool Run::readCommandLine(int argc, char** argv) {
    if (!varn_runner::parseOptions(argc, argv, &options_, &error_)) {
        std::fprintf(stderr, "varn-run: %s\n%s", error_.c_str(), varn_runner::usageText());
        exitCode_ = kUsage;
        return false;
    }
    if (options_.help) {
        std::fputs(varn_runner::usageText(), stdout);
        return false;
    }
    if (options_.version) {
        std::printf("varn-run %s\n", VARN_VERSION);
        return false;
    }
    return true;
}

bool Run::resolvePaths() {
    if (!isDirectory(options_.gameDir)) return stop(kUsage, "game folder not found: " + options_.gameDir);
    options_.gameDir = absolute(options_.gameDir);
    // Output paths are taken from where varn-run was started (it runs in the game folder).
    auto fromStart = [](std::string* path) {
        char cwd[4096];
        if (!path->empty() && (*path)[0] != '/' && getcwd(cwd, sizeof cwd)) *path = std::string(cwd) + "/" + *path;
    };
    fromStart(&options_.screenshot);
    fromStart(&options_.record);
    fromStart(&options_.trace);
    fromStart(&options_.luaProfile);
    for (auto& shot : options_.screenshotsAt) fromStart(&shot.second);
    if (options_.watch) setvbuf(stdout, nullptr, _IOLBF, 0);  // what the scripts print shows at once
    return true;
}

bool Run::loadEvents() {
    if (options_.events.empty()) return true;
    if (isDirectory(options_.events))
        return stop(kUsage, "--events " + options_.events + ": a folder, not an events file");
    return events_.load(options_.events, &error_) || stop(kUsage, error_);
}

// The game's varn.conf (or the file VARN_SETTINGS names), then the entries
// of VARN_SET over either.
bool Run::loadSettings() {
    engine::Settings& settings = engine::Settings::instance();
    settingsFound_ = std::getenv("VARN_SETTINGS") != nullptr;
    if (!settingsFound_ && isFile(options_.gameDir + "/varn.conf"))
        settingsFound_ = settings.loadFile(options_.gameDir + "/varn.conf");
    if (!settings.loadFromEnvironment())
        return stop(kUsage, std::string("cannot read the settings file ") + std::getenv("VARN_SETTINGS") +
                                " (VARN_SETTINGS)");
    return true;
}

bool Run::prepareWritableFolder() {
    if (options_.writable.empty() && engine::Settings::instance().getString("writable_path").empty())
        options_.writable = defaultWritableFolder(options_.gameDir);
    if (options_.writable.empty()) return true;
    if (!isDirectory(options_.writable) && !engine::FileUtils::createDirectory(options_.writable))
        return stop(kUsage, "cannot create the writable folder " + options_.writable);
    engine::FileUtils::instance().setWritablePath(absolute(options_.writable));
    return true;
}

// The outputs are refused before the game runs: never over the game's
// files or the writable folder's, never over a file that is not an earlier
// output of the same kind (its first bytes say) unless --force.
bool Run::refuseOutputs() {
    const std::string png = "\x89PNG\r\n\x1a\n";
    if (!options_.screenshot.empty() && refusedOutput(options_.screenshot, "--screenshot", png)) return false;
    for (const auto& shot : options_.screenshotsAt)
        if (refusedOutput(shot.second, "--screenshot-at", png)) return false;
    if (!options_.trace.empty() && refusedOutput(options_.trace, "--trace", varn_runner::kTraceFileStart))
        return false;
    if (!options_.luaProfile.empty() &&
        refusedOutput(options_.luaProfile, "--lua-profile", varn_runner::kLuaProfileFileStart))
        return false;
    return options_.record.empty() || !refusedOutput(options_.record, "--record", varn_runner::kSessionFileStart);
}

bool Run::refusedOutput(const std::string& path, const char* option, const std::string& ownStart) {
    bool replaceable = options_.force;
    if (!replaceable) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::string head(ownStart.size(), '\0');
        replaceable = f && std::fread(&head[0], 1, head.size(), f) == head.size() && head == ownStart;
        if (f) std::fclose(f);
    }
    const std::string writable = engine::FileUtils::instance().getWritablePath();
    if (varn_output::checkOne(path, {options_.gameDir, writable}, replaceable, &error_)) return false;
    return !stop(kUsage, std::string(option) + " " + error_);
}

bool Run::checkStartupScript() {
    startupScript_ = varn_runner::findStartupScript(options_.gameDir, engine::FileUtils::instance().getWritablePath());
    if (startupScript_.empty())
        return stop(kNoStartupScript, "no start-up script \"su\" in " + options_.gameDir +
                                          " (looked in Resources/, scripts/, assets/, assets/scripts/ and the "
                                          "writable Patch/ and Cache/ folders)");
    std::string code;
    const std::string unreadable = varn_runner::whyStartupScriptFails(startupScript_, settingsFound_, &code);
    if (!unreadable.empty()) return stop(kStartupScriptUnreadable, unreadable);
    const std::string compileMessage = varn_runner::compileError(startupScript_, code);
    if (!compileMessage.empty()) return stop(kLaunchFailed, "the start-up script does not compile: " + compileMessage);
    return true;
}

bool Run::checkWindow() {
    if (options_.headless) return true;
    const std::string noWindow = whyNoWindow();
    if (noWindow.empty()) return true;
    return stop(kNoGLContext, "cannot open a window: " + noWindow +
                                  "; run with --headless, or under a display (xvfb-run varn-run ...)");
}

bool Run::enterGameFolder() {
    chooseSoundOutput();
    // Scripts open some files relative to the game folder.
    if (chdir(options_.gameDir.c_str()) != 0) return stop(kUsage, "cannot enter " + options_.gameDir);
    engine::FileUtils::instance().setResourceRoot(options_.gameDir);
    return true;
}

bool Run::openView() {
    desktop::installBackends();
    view_ = options_.headless ? engine::GLView::createHeadless(options_.width, options_.height, &error_)
                              : engine::GLView::createWindow("varn", options_.width, options_.height, &error_);
    if (!view_)
        return stop(kNoGLContext, "cannot make a GL context: " + error_ +
                                      (options_.headless ? "" : " (without a display, run with --headless)"));
    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(view_->renderer());
    director->setBatchingEnabled(options_.batching);
    if (!options_.headless) {
        engine::textinput::setKeyboardVisibilityHandler([](bool visible) {
            if (visible) SDL_StartTextInput();
            else SDL_StopTextInput();
        });
    }
    director->setFixedDeltaTime(varn_runner::fixedStepOf(options_));
    engine::GLView* view = view_;
    varn::hostServices().glView = [view]() -> engine::View* { return view; };
    return true;
}

// Watching starts before the game does: a save during its start counts.
bool Run::startWatching() {
    if (!options_.watch) return true;
    if (!watch_.start(options_.gameDir, engine::FileUtils::instance().getWritablePath(), &error_))
        return stop(kUsage, error_);
    std::printf("varn-run: watching %s\n", options_.gameDir.c_str());
    return true;
}

// Before the game starts, so that the error screen shows what its start
// raises too.
bool Run::prepareFrameLoop() {
    loop_.reset(new varn_runner::FrameLoop(options_, &events_, &watch_, view_));
    return true;
}

bool Run::launchGame() {
    varn::rendererInit(view_->context()->width(), view_->context()->height());
    engine::Application* app = engine::Application::getInstance();
    if (!app || !app->hasLaunched()) {
        engine::TextureCache::instance().stopLoader();
        return stop(kLaunchFailed, "the game did not start (World::init failed)");
    }
    if (!hasGlobalFunction("onGameStart")) {
        shutDown();
        return stop(kLaunchFailed, "the start-up script " + startupScript_ +
                                       " defines no global function onGameStart (an error it raised is in the log above)");
    }
    return true;
}

int Run::play() {
    varn_runner::FrameLoop& loop = *loop_;
    if (!loop.start(&error_)) {
        stop(kUsage, error_);
    } else {
        loop.run();
        loop.finish();
        reportOutcome(loop);
    }
    loop.cancelTouches();
    shutDown();
    return exitCode_;
}

void Run::reportOutcome(const varn_runner::FrameLoop& loop) {
    if (loop.luaFailed()) {
        stop(kLuaError, "a Lua error ended the run (--exit-on-lua-error); the log above says where");
    } else if (loop.screenshotsFailed() > 0) {
        stop(kScreenshotFailed, "not every --screenshot-at frame was written");
    } else if (!options_.screenshot.empty()) {
        if (view_->capturedFrameResult() == engine::GLView::Capture::Written)
            std::printf("varn-run: screenshot written to %s\n", options_.screenshot.c_str());
        else
            stop(kScreenshotFailed, "cannot write the screenshot " + options_.screenshot);
    }
}

void Run::shutDown() {
    varn::Singleton<varn::World>::Instance()->shutdown();
    engine::Director::destroyInstance();
    engine::TextureCache::instance().stopLoader();
    view_->release();
}

}  // namespace

int main(int argc, char** argv) {
    Run run;
    if (!run.readCommandLine(argc, argv) || !run.prepareGame() || !run.boot()) return run.exitCode();
    return run.play();
}
