/*
 * Uses the director's current view to tell a first launch from a re-created GL context, then
 * launches or restores.
 */
#include "host/RendererInit.h"

#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "host/AppDelegate.h"
#include "host/HostServices.h"
#include "host/ShellEntries.h"

namespace varn {

void rendererInit(int width, int height) {
    HostServices& services = hostServices();
    engine::View* view = services.glView();
    engine::Director* director = engine::Director::getInstance();
    if (director->getView() == view) {
        services.restoreGLContext();  // posts "event_come_to_foreground" among its steps
        return;
    }
    // The size goes in before run(), because World::initDisplay sets a fixed-width design
    // resolution on this same view during the launch.
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    services.installFrameHooks(director);
    static AppDelegate* delegate = new AppDelegate();  // one for the life of the process
    shell::reset();
    delegate->run();
}

}  // namespace varn
