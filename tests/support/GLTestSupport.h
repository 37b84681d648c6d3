#pragma once
// A headless GL session for the pixel tests: an EGL surfaceless view with
// its GL renderer installed in the director, a running scene, and pixel
// read-back in frame coordinates (origin bottom-left).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/director/GLView.h"
#include "engine/scene/Scene.h"
#include "support/TestSupport.h"

namespace render_test {

class GLSession : public ::testing::Test {
protected:
    // Frame of `width` x `height` pixels showing a design of `designWidth`
    // under the fixed-width policy.
    void openView(int width, int height, float designWidth, float designHeight);
    void SetUp() override { openView(256, 256, 256, 256); }
    void TearDown() override;

    // One frame (scheduler tick with dt, then drawing).
    void frame(float dt = 1.0f / 60);
    engine::Color4B pixel(int x, int y) const;  // frame pixels, from the last frame
    unsigned drawCalls() const;

    // A PNG of one colour (straight alpha) in the scratch folder; returns its path.
    std::string solidPNG(const std::string& name, int w, int h, engine::Color4B color);
    // A PNG from RGBA rows (top to bottom).
    std::string writePNG(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba);

    std::string readFileBytes(const std::string& path) const { return varn_test::readFile(path); }

    engine::GLView* view = nullptr;
    engine::Scene* scene = nullptr;
    varn_test::ScratchDir scratch;
    mutable std::vector<uint8_t> framePixels;
};

// Colour comparison with a tolerance per channel.
::testing::AssertionResult near(engine::Color4B actual, engine::Color4B expected, int tolerance = 2);

}  // namespace render_test
