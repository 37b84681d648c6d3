#pragma once
// Facts of the device the engine runs on that the platform reports.
namespace engine {

class Device {
public:
    // Dots per inch of the screen. The platform host sets it at start-up;
    // 160 (the baseline density of phone screens) until then. Values <= 0
    // are ignored.
    static float getDPI();
    static void setDPI(float dpi);
};

}  // namespace engine
