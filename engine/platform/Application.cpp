/*
 * Keeps a process-wide pointer to the application constructed last; destroying an older one leaves
 * the pointer alone, because the destructor clears it only for itself.
 */
#include "engine/platform/Application.h"

namespace engine {
namespace {
Application* gApplication = nullptr;
}

Application::Application() { gApplication = this; }

Application::~Application() {
    if (gApplication == this) gApplication = nullptr;
}

Application* Application::getInstance() { return gApplication; }

int Application::run() {
    launched_ = false;  // not launched while the launch runs
    launched_ = applicationDidFinishLaunching();
    return launched_ ? 0 : 1;
}

}  // namespace engine
