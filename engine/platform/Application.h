#pragma once
// The application as the platform sees it: the launch callback and the two
// life-cycle callbacks that the platform shell (the Java activity on the
// device, the desktop host's window loop) delivers. The game derives its
// delegate from it; there is one per process.
namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The delegate made last, or null.
    static Application* getInstance();

    // Returns false to abandon the launch.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Starts the application: calls the launch callback and returns its
    // result as 0 (launched) or 1 (abandoned). Frames are driven by the
    // platform afterwards (Director::mainLoop per frame).
    int run();
    bool hasLaunched() const { return launched_; }

private:
    bool launched_ = false;
};

}  // namespace engine
