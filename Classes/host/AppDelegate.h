#pragma once
// The application delegate: forwards the engine's three application
// callbacks to World and does nothing else (it neither stops the frame loop
// nor pauses audio when going to the background).
#include "engine/platform/Application.h"

namespace varn {

class AppDelegate : public engine::Application {
public:
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

}  // namespace varn
