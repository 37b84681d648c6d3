// varn-run: the desktop host. It boots the library as the Java shell does on
// the device (renderer-init entry → application delegate → World::init and
// the start-up script), then drives the frame loop: headless for a number
// of frames and a screenshot, or in a window until it is closed, with the
// mouse as touches.
#include <SDL2/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FrameStats.h"
#include "desktop/DesktopBackends.h"
#include "LifeCycle.h"
#include "ErrorScreen.h"
#include "OutputFiles.h"
#include "RunnerOptions.h"
#include "SessionRecorder.h"
#include "Tracing.h"
#include "Watch.h"
#include "engine/base/Log.h"
#include "engine/base/Settings.h"
#include "engine/director/Director.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextInput.h"
#include "engine/profiler/Profiler.h"
#include "engine/director/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "engine/textures/TextureCache.h"
#include "host/HostServices.h"
#include "host/RendererInit.h"
#include "shared/Singleton.h"
#include "host/World.h"
#include "pack/AFile.h"
#include "pack/PackKeys.h"

namespace {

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

std::string absolute(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where World's search paths will find the start-up script "su" (the patch
// folders of the writable path first, then the game's own folders).
std::string findStartupScript(const std::string& game, const std::string& writable) {
    const std::string candidates[] = {
        writable + "Patch/su",           writable + "Patch/scripts/su", writable + "Cache/su",
        game + "/Resources/su",          game + "/Resources/res/img/card/su",
        game + "/scripts/su",            game + "/assets/su",
        game + "/assets/scripts/su",
    };
    for (const std::string& c : candidates)
        if (isFile(c)) return c;
    return std::string();
}

// The window's mouse as touch 0 of the running scene.
void deliverTouch(engine::TouchDispatcher* touches, const engine::WindowEvent& event) {
    engine::Director* director = engine::Director::getInstance();
    engine::Vec2 world = director->getView()->frameToWorld(engine::Vec2(event.x, event.y));
    switch (event.kind) {
        case engine::WindowEvent::TouchBegan:
            if (director->getRunningScene()) touches->touchBegan(director->getRunningScene(), 0, world);
            break;
        case engine::WindowEvent::TouchMoved: touches->touchMoved(0, world); break;
        case engine::WindowEvent::TouchEnded: touches->touchEnded(0, world); break;
        // The keyboard types into the text field with focus.
        case engine::WindowEvent::TextInput: engine::textinput::insertText(event.text.data(), event.text.size()); break;
        case engine::WindowEvent::DeleteBackward: engine::textinput::deleteBackward(); break;
        case engine::WindowEvent::Return: engine::textinput::returnPressed(); break;
        case engine::WindowEvent::Quit: break;
        default: break;
    }
}

// Why the start-up script at `path` would not open as World opens it (a
// protected file under the setting "key_afile"); empty when it opens, with
// its text in `code`.
std::string whyStartupScriptFails(const std::string& path, bool settingsFound, std::string* code) {
    size_t size = 0;
    std::unique_ptr<unsigned char[]> data(engine::FileUtils::instance().getFileDataFromDisk(path, "rb", &size));
    if (!data) return "cannot read the start-up script " + path;
    if (size < 4 || std::memcmp(data.get(), "AFLE", 4) != 0)
        return "the start-up script " + path +
               " is not a protected file (protect it with: varn-pack protect su.lua -o su)";
    engine::Settings& settings = engine::Settings::instance();
    if (!settings.has(pack::kAFileKeySetting) || settings.getString(pack::kAFileKeySetting).empty())
        return std::string("no key to open the start-up script: the setting \"") + pack::kAFileKeySetting +
               "\" is not set" +
               (settingsFound ? "" : " (no varn.conf in the game folder, and VARN_SETTINGS is not set)");
    unsigned char key[8];
    if (!pack::keyFromSettings(pack::kAFileKeySetting, key))
        return std::string("the setting \"") + pack::kAFileKeySetting + "\" is not 8 hexadecimal bytes";
    unsigned opened = 0;
    std::unique_ptr<unsigned char[]> text(
        AFile::DecryptBuffer(data.get(), static_cast<unsigned>(size), opened,
                             std::string(reinterpret_cast<const char*>(key), sizeof key)));
    if (!text)
        return "the start-up script " + path + " does not open with the key \"" + pack::kAFileKeySetting +
               "\" (a wrong key, or a damaged file)";
    code->assign(reinterpret_cast<const char*>(text.get()), opened);
    return std::string();
}

// The compiler's message ("PATH:LINE: reason") when the start-up script
// does not compile; empty when it does. A state of its own: nothing runs.
std::string compileError(const std::string& path, const std::string& code) {
    lua_State* L = luaL_newstate();
    if (!L) return std::string();
    const std::string name = "@" + path;
    std::string message;
    if (luaL_loadbuffer(L, code.data(), code.size(), name.c_str()) != 0) {
        const char* text = lua_tostring(L, -1);
        message = text ? text : "unknown error";
    }
    lua_close(L);
    return message;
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

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "varn-run: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    varn_runner::Options options;
    std::string error;
    if (!varn_runner::parseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "varn-run: %s\n%s", error.c_str(), varn_runner::usageText());
        return kUsage;
    }
    if (options.help) {
        std::fputs(varn_runner::usageText(), stdout);
        return kOk;
    }
    if (options.version) {
        std::printf("varn-run %s\n", VARN_VERSION);
        return kOk;
    }
    if (!isDirectory(options.gameDir)) return fail(kUsage, "game folder not found: " + options.gameDir);
    options.gameDir = absolute(options.gameDir);
    // Output paths are taken from where varn-run was started (it runs in the game folder).
    auto fromStart = [](std::string* path) {
        char cwd[4096];
        if (!path->empty() && (*path)[0] != '/' && getcwd(cwd, sizeof cwd)) *path = std::string(cwd) + "/" + *path;
    };
    fromStart(&options.screenshot);
    fromStart(&options.record);
    fromStart(&options.trace);
    fromStart(&options.luaProfile);
    for (auto& shot : options.screenshotsAt) fromStart(&shot.second);

    if (options.watch) setvbuf(stdout, nullptr, _IOLBF, 0);  // what the scripts print shows at once
    varn_runner::EventScript events;
    if (!options.events.empty() && isDirectory(options.events))
        return fail(kUsage, "--events " + options.events + ": a folder, not an events file");
    if (!options.events.empty() && !events.load(options.events, &error)) return fail(kUsage, error);

    // The game's varn.conf (or the file VARN_SETTINGS names), then the
    // entries of VARN_SET over either.
    engine::Settings& settings = engine::Settings::instance();
    bool settingsFound = std::getenv("VARN_SETTINGS") != nullptr;
    if (!settingsFound && isFile(options.gameDir + "/varn.conf"))
        settingsFound = settings.loadFile(options.gameDir + "/varn.conf");
    if (!settings.loadFromEnvironment())
        return fail(kUsage, std::string("cannot read the settings file ") + std::getenv("VARN_SETTINGS") +
                                " (VARN_SETTINGS)");

    engine::FileUtils& files = engine::FileUtils::instance();
    if (options.writable.empty() && settings.getString("writable_path").empty())
        options.writable = defaultWritableFolder(options.gameDir);
    if (!options.writable.empty()) {
        if (!isDirectory(options.writable) && !engine::FileUtils::createDirectory(options.writable))
            return fail(kUsage, "cannot create the writable folder " + options.writable);
        files.setWritablePath(absolute(options.writable));
    }
    // The outputs are refused before the game runs: never over the game's
    // files or the writable folder's, never over a file that is not an
    // earlier output of the same kind (its first bytes say) unless --force.
    auto refusedOutput = [&](const std::string& path, const char* option, const std::string& ownStart) {
        bool replaceable = options.force;
        if (!replaceable) {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            std::string head(ownStart.size(), '\0');
            replaceable = f && std::fread(&head[0], 1, head.size(), f) == head.size() && head == ownStart;
            if (f) std::fclose(f);
        }
        if (varn_output::checkOne(path, {options.gameDir, files.getWritablePath()}, replaceable, &error)) return false;
        error = std::string(option) + " " + error;
        return true;
    };
    const std::string png = "\x89PNG\r\n\x1a\n";
    if (!options.screenshot.empty() && refusedOutput(options.screenshot, "--screenshot", png)) return fail(kUsage, error);
    for (const auto& shot : options.screenshotsAt)
        if (refusedOutput(shot.second, "--screenshot-at", png)) return fail(kUsage, error);
    if (!options.trace.empty() && refusedOutput(options.trace, "--trace", varn_runner::kTraceFileStart))
        return fail(kUsage, error);
    if (!options.luaProfile.empty() &&
        refusedOutput(options.luaProfile, "--lua-profile", varn_runner::kLuaProfileFileStart))
        return fail(kUsage, error);
    if (!options.record.empty() && refusedOutput(options.record, "--record", varn_runner::kSessionFileStart))
        return fail(kUsage, error);
    const std::string startupScript = findStartupScript(options.gameDir, files.getWritablePath());
    if (startupScript.empty())
        return fail(kNoStartupScript, "no start-up script \"su\" in " + options.gameDir +
                                          " (looked in Resources/, scripts/, assets/, assets/scripts/ and the "
                                          "writable Patch/ and Cache/ folders)");
    std::string startupCode;
    const std::string unreadable = whyStartupScriptFails(startupScript, settingsFound, &startupCode);
    if (!unreadable.empty()) return fail(kStartupScriptUnreadable, unreadable);
    const std::string compileMessage = compileError(startupScript, startupCode);
    if (!compileMessage.empty())
        return fail(kLaunchFailed, "the start-up script does not compile: " + compileMessage);
    if (!options.headless) {
        const std::string noWindow = whyNoWindow();
        if (!noWindow.empty())
            return fail(kNoGLContext, "cannot open a window: " + noWindow +
                                          "; run with --headless, or under a display (xvfb-run varn-run ...)");
    }
    chooseSoundOutput();
    // Scripts open some files relative to the game folder.
    if (chdir(options.gameDir.c_str()) != 0) return fail(kUsage, "cannot enter " + options.gameDir);
    files.setResourceRoot(options.gameDir);

    desktop::installBackends();
    engine::GLView* view =
        options.headless ? engine::GLView::createHeadless(options.width, options.height, &error)
                         : engine::GLView::createWindow("varn", options.width, options.height, &error);
    if (!view)
        return fail(kNoGLContext, "cannot make a GL context: " + error +
                                      (options.headless ? "" : " (without a display, run with --headless)"));

    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(view->renderer());
    director->setBatchingEnabled(options.batching);
    if (!options.headless) {
        engine::textinput::setKeyboardVisibilityHandler([](bool visible) {
            if (visible) SDL_StartTextInput();
            else SDL_StopTextInput();
        });
    }
    float dt = options.fixedDt > 0 ? options.fixedDt : (options.headless ? 1.0f / 60 : 0);
    director->setFixedDeltaTime(dt);
    varn::hostServices().glView = [view]() -> engine::View* { return view; };

    // Watching starts before the game does: a save during its start counts.
    varn_runner::FolderWatch watch;
    if (options.watch) {
        if (!watch.start(options.gameDir, files.getWritablePath(), &error)) return fail(kUsage, error);
        std::printf("varn-run: watching %s\n", options.gameDir.c_str());
    }

    varn::rendererInit(view->context()->width(), view->context()->height());
    engine::Application* app = engine::Application::getInstance();
    if (!app || !app->hasLaunched()) {
        engine::TextureCache::instance().stopLoader();
        return fail(kLaunchFailed, "the game did not start (World::init failed)");
    }
    if (!hasGlobalFunction("onGameStart")) {
        varn::Singleton<varn::World>::Instance()->shutdown();
        engine::Director::destroyInstance();
        engine::TextureCache::instance().stopLoader();
        view->release();
        return fail(kLaunchFailed, "the start-up script " + startupScript +
                                       " defines no global function onGameStart (an error it raised is in the log above)");
    }

    // A Lua error stops the game behind the error screen until R reloads the
    // scripts (or a watched file changes); with --exit-on-lua-error the run ends instead.
    varn_runner::ErrorScreen errorScreen((!options.headless || options.errorScreen) && !options.exitOnLuaError);
    bool reloadRequested = false, quitRequested = false;
    varn_runner::SessionRecorder recorder;
    if (!options.record.empty()) recorder.begin(options.record, options.width, options.height, options.fixedDt);
    size_t nextShot = 0;  // of options.screenshotsAt
    int shotsFailed = 0;
    varn_runner::ProfilingSession profiling;
    if (!profiling.start(options, &error)) return fail(kUsage, error);
    varn_runner::FrameStats stats(options.stats);
    // Lua errors of the start-up script count too.
    auto luaFailed = [&] { return options.exitOnLuaError && engine::LuaStack::errorCount() > 0; };
    int frames = options.frames > 0 ? options.frames : (options.headless && !options.watch ? 60 : -1);
    if (frames > 0)
        for (const std::string& warning : events.eventsPast(frames - 1)) std::fprintf(stderr, "varn-run: %s\n", warning.c_str());
    varn_runner::ReloadReport reloadReport;
    varn_runner::LifeCycle lifeCycle;
    lifeCycle.setHostKeyHandler([&](engine::WindowEvent::Kind key) {
        if (key == engine::WindowEvent::KeyReload && errorScreen.showing()) reloadRequested = true;
        if (key == engine::WindowEvent::KeyStats) director->setDisplayStats(!director->isDisplayStats());
    });
    engine::TouchDispatcher touches;  // holds claiming layers: cancelled before the scenes go
    auto nextFrame = std::chrono::steady_clock::now();
    for (int frame = 0; (frames < 0 || frame < frames) && !luaFailed(); ++frame) {
        engine::profiler::frameBegin();  // the input belongs to the frame it is delivered in
        engine::profiler::beginScope("input");
        const bool open = events.deliver(frame, &lifeCycle) &&
                          view->pollEvents([&](const engine::WindowEvent& e) {
                              recorder.record(frame, e);
                              // Escape leaves the error screen (and the run).
                              if (errorScreen.showing() && e.kind == engine::WindowEvent::KeyBack) quitRequested = true;
                              else if (!lifeCycle.handleWindowEvent(e) && !errorScreen.showing()) deliverTouch(&touches, e);
                          });
        engine::profiler::endScope();
        if (!open || quitRequested) break;
        bool reloading = false;
        if (options.watch) {
            const std::vector<std::string> changed = watch.takeChanges();
            if (!changed.empty()) reloadRequested = errorScreen.showing();
            if (!changed.empty() && !reloadRequested) {
                std::printf("varn-run: %s changed: reloading the scripts\n", changed.front().c_str());
                reloadReport.begin();
                varn::Singleton<varn::World>::Instance()->reloadScriptSystem();
                reloading = true;
            }
        }
        if (reloadRequested) {
            reloadRequested = false;
            errorScreen.dismiss();
            std::printf("varn-run: reloading the scripts\n");
            reloadReport.begin();
            varn::Singleton<varn::World>::Instance()->reloadScriptSystem();
            reloading = true;
        }
        // The screenshot is taken from the last frame before it is shown.
        const bool shotHere = nextShot < options.screenshotsAt.size() && options.screenshotsAt[nextShot].first == frame;
        if (shotHere) view->captureNextFrame(options.screenshotsAt[nextShot].second);
        else if (frame == frames - 1 && !options.screenshot.empty()) view->captureNextFrame(options.screenshot);
        bool more = true;
        if (errorScreen.showing()) errorScreen.draw(view);
        else more = director->mainLoop();
        if (shotHere) {
            const std::string& path = options.screenshotsAt[nextShot++].second;
            if (view->capturedFrameResult() == engine::GLView::Capture::Written) {
                std::printf("varn-run: frame %d written to %s\n", frame, path.c_str());
            } else {
                std::fprintf(stderr, "varn-run: cannot write frame %d to %s\n", frame, path.c_str());
                ++shotsFailed;
            }
            // The last frame's screenshot, when it is this one, is the same picture.
            if (frame == frames - 1 && !options.screenshot.empty()) view->captureNextFrame(options.screenshot);
        }
        if (reloading) reloadReport.end();
        if (!more) break;
        stats.frameDone();
        // A window keeps to the director's animation interval and headless
        // watching to the frame time instead of spinning; other headless
        // runs go flat out.
        if (!options.headless || options.watch) {
            const double interval = options.headless ? double(dt) : director->getAnimationInterval();
            nextFrame += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(interval));
            auto now = std::chrono::steady_clock::now();
            if (nextFrame > now) std::this_thread::sleep_until(nextFrame);
            else nextFrame = now;
        }
    }
    stats.finish();
    if (!profiling.finish(&error)) std::fprintf(stderr, "varn-run: %s\n", error.c_str());
    if (!recorder.finish(&error)) std::fprintf(stderr, "varn-run: %s\n", error.c_str());
    for (; nextShot < options.screenshotsAt.size(); ++nextShot) {
        std::fprintf(stderr, "varn-run: frame %d was never drawn: %s not written\n",
                     options.screenshotsAt[nextShot].first, options.screenshotsAt[nextShot].second.c_str());
        ++shotsFailed;
    }
    // A loop that ended early (window closed, game ended) or stood stopped:
    // draw one more frame for the screenshot.
    if (!options.screenshot.empty() && (view->capturedFrameResult() == engine::GLView::Capture::None ||
                                        view->capturedFrameResult() == engine::GLView::Capture::Pending)) {
        view->captureNextFrame(options.screenshot);
        director->step(0);
    }

    int code = kOk;
    if (luaFailed()) {
        code = fail(kLuaError, "a Lua error ended the run (--exit-on-lua-error); the log above says where");
    } else if (shotsFailed > 0) {
        code = fail(kScreenshotFailed, "not every --screenshot-at frame was written");
    } else if (!options.screenshot.empty()) {
        if (view->capturedFrameResult() == engine::GLView::Capture::Written) {
            std::printf("varn-run: screenshot written to %s\n", options.screenshot.c_str());
        } else {
            code = fail(kScreenshotFailed, "cannot write the screenshot " + options.screenshot);
        }
    }
    touches.cancelAll();
    varn::Singleton<varn::World>::Instance()->shutdown();
    engine::Director::destroyInstance();
    engine::TextureCache::instance().stopLoader();
    view->release();
    return code;
}
