#include "host/AppDelegate.h"

#include "shared/Singleton.h"
#include "host/World.h"

namespace varn {

bool AppDelegate::applicationDidFinishLaunching() { return Singleton<World>::Instance()->init(); }

void AppDelegate::applicationDidEnterBackground() { Singleton<World>::Instance()->pause(); }

void AppDelegate::applicationWillEnterForeground() { Singleton<World>::Instance()->resume(); }

}  // namespace varn
