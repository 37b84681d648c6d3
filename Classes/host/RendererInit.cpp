#include "host/RendererInit.h"

#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/events/NotificationCenter.h"
#include "host/AppDelegate.h"
#include "host/HostServices.h"

namespace varn {

const char* const kEventComeToForeground = "event_come_to_foreground";

void rendererInit(int width, int height) {
    HostServices& services = hostServices();
    engine::View* view = services.glView();
    engine::Director* director = engine::Director::getInstance();
    if (director->getView() == view) {
        services.reloadGLResources();
        engine::NotificationCenter::instance().postNotification(kEventComeToForeground);
        services.restoreGLDefaults();
        return;
    }
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    static AppDelegate* delegate = new AppDelegate();  // one for the life of the process
    delegate->run();
}

}  // namespace varn
