#include "host/HostServices.h"

#include "engine/director/View.h"
#include "engine/director/GLView.h"

namespace varn {
namespace {

// The device's view: the GL surface the platform made current when it
// first asks (from the renderer-init entry, on its GL thread); a view
// without GL where no context is current (a host that draws nothing).
engine::View* surfaceView() {
    static engine::View* view = [] {  // lives as long as the process
        engine::View* surface = engine::GLView::createForSurface(1, 1, nullptr);
        return surface ? surface : engine::View::create();
    }();
    return view;
}

HostServices wired() {
    HostServices s;
    s.glView = surfaceView;
    installSubsystemHooks(s);
    return s;
}

}  // namespace

HostServices& hostServices() {
    static HostServices services = wired();
    return services;
}

void resetHostServices() { hostServices() = wired(); }

}  // namespace varn
