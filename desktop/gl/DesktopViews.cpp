// The desktop's GL views: a headless EGL framebuffer and an SDL2 window.
#include "engine/director/GLView.h"

namespace engine {

GLView* GLView::createHeadless(int width, int height, std::string* error) {
    return createOnContext(createHeadlessGLContext(width, height, error), true);
}

GLView* GLView::createWindow(const std::string& title, int width, int height, std::string* error) {
    return createOnContext(createWindowGLContext(title, width, height, error), false);
}

}  // namespace engine
