// Windowed GL through SDL2 with an OpenGL ES 2.0 context, for desktop runs.
#include <SDL2/SDL.h>

#include "engine/renderer/gl/GLContext.h"

namespace engine {

namespace {

class SDLWindowContext;
bool pollWindowEvents(SDLWindowContext* sdl, const WindowEventHandler& handler);

// Owns one window and at most one GL context on it. open builds both, recreate replaces the
// context alone, and pollEvents passes the work to pollWindowEvents, which keeps its state in the
// two public flags.
class SDLWindowContext final : public GLContext {
public:
    // SDL's video stays initialised: quitting it unloads the GL driver,
    // which (like terminating EGL) is left to the end of the process.
    ~SDLWindowContext() override {
        // The context goes first, while the window it is unbound from still exists. After a failed
        // open either may be null, and both steps allow for that.
        destroyContext();
        if (window_) SDL_DestroyWindow(window_);
    }

    bool open(const std::string& title, int w, int h, std::string* error) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            *error = std::string("window GL: SDL video start failed: ") + SDL_GetError();
            return false;
        }
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before SDL_CreateWindow.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (!window_) {
            *error = std::string("window GL: SDL_CreateWindow failed: ") + SDL_GetError();
            return false;
        }
        // SDL starts text input along with video on desktops, so without this call SDL_TEXTINPUT
        // events would arrive from the outset.
        SDL_StopTextInput();  // on when a text field has the focus
        return createContext(error);
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    GLuint frameFramebuffer() const override { return 0; }
    void present() override { SDL_GL_SwapWindow(window_); }
    const char* backendName() const override { return "sdl2-window"; }

    // Keeps the window but starts over with an empty context: GL objects made in the old one are
    // gone and have to be built again. On false no context is left.
    bool recreate(std::string* error) override {
        destroyContext();
        return createContext(error);
    }
    bool pollEvents(const WindowEventHandler& handler) override { return pollWindowEvents(this, handler); }

    bool closeRequested = false;
    bool mouseDown = false;

private:
    bool createContext(std::string* error) {
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            *error = std::string("window GL: no OpenGL ES 2.0 context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context_);
        // Acts on the current context, so it has to follow SDL_GL_MakeCurrent. With 1, swaps wait
        // for the vertical refresh where the driver allows it.
        SDL_GL_SetSwapInterval(1);
        // Taken in pixels from the window rather than from w and h, and read again only when
        // recreate runs.
        SDL_GL_GetDrawableSize(window_, &width_, &height_);
        setCurrent(this);
        return true;
    }

    void destroyContext() {
        if (!context_) return;
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        // Leaves the shared pointer alone if another context has taken over in the meantime.
        if (current() == this) setCurrent(nullptr);
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Empties the SDL queue, turning the left mouse button into a single touch. In the switch, break
// leads on to the handler, while continue drops the event and fetches the next.
bool pollWindowEvents(SDLWindowContext* sdl, const WindowEventHandler& handler) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // Quit is the starting kind, so SDL_QUIT fills in nothing here; key and window events
        // replace only the kind and keep position 0, 0.
        WindowEvent out{WindowEvent::Quit, 0, 0, {}};
        switch (event.type) {
            case SDL_QUIT:
                sdl->closeRequested = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button != SDL_BUTTON_LEFT) continue;
                sdl->mouseDown = true;
                out = {WindowEvent::TouchBegan, float(event.button.x), float(event.button.y), {}};
                break;
            case SDL_MOUSEMOTION:
                if (!sdl->mouseDown) continue;
                out = {WindowEvent::TouchMoved, float(event.motion.x), float(event.motion.y), {}};
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button != SDL_BUTTON_LEFT || !sdl->mouseDown) continue;
                sdl->mouseDown = false;
                out = {WindowEvent::TouchEnded, float(event.button.x), float(event.button.y), {}};
                break;
            case SDL_TEXTINPUT:
                out = {WindowEvent::TextInput, 0, 0, event.text.text};
                break;
            case SDL_KEYDOWN: {
                // Backspace repeats while held; the back and menu keys count once.
                const SDL_Keycode key = event.key.keysym.sym;
                if (key == SDLK_BACKSPACE) {
                    out.kind = WindowEvent::DeleteBackward;
                } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
                    out.kind = WindowEvent::Return;
                } else if (event.key.repeat) {
                    // Tested after Backspace and Return, so those keep repeating while held and
                    // the keys below report the first press alone.
                    continue;
                } else if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
                    out.kind = WindowEvent::KeyBack;
                } else if (key == SDLK_MENU || key == SDLK_APPLICATION) {
                    out.kind = WindowEvent::KeyMenu;
                } else if (key == SDLK_r) {
                    out.kind = WindowEvent::KeyReload;
                } else if (key == SDLK_F3) {
                    out.kind = WindowEvent::KeyStats;
                } else {
                    continue;
                }
                break;
            }
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.kind = WindowEvent::FocusLost; break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = WindowEvent::FocusGained; break;
                    case SDL_WINDOWEVENT_MINIMIZED: out.kind = WindowEvent::Minimized; break;
                    case SDL_WINDOWEVENT_RESTORED: out.kind = WindowEvent::Restored; break;
                    default: continue;
                }
                break;
            default:
                continue;
        }
        if (handler) handler(out);
    }
    // The flag is never cleared, so once a quit has been seen every later call returns false too.
    // Events queued behind the quit are still delivered first.
    return !sdl->closeRequested;
}

}  // namespace

std::unique_ptr<GLContext> createWindowGLContext(const std::string& title, int width, int height,
                                                 std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    auto context = std::make_unique<SDLWindowContext>();
    // On failure the unique_ptr destroys the half-opened object, window included; the reason is in
    // error.
    if (!context->open(title, width, height, error)) return nullptr;
    return context;
}

}  // namespace engine
