/*
 * Gives rendering tests a headless GL view with an empty running scene, steps it frame by frame
 * and reads the drawn pixels back. openView() has to come first, since the other frame calls rely
 * on its view and on the shared director. Pixels are fetched once per frame on the first request
 * and dropped by the next frame(). Teardown empties the shared caches, so nothing passes from one
 * test to the next.
 */
#include "support/GLTestSupport.h"

#include <cstdlib>

#include "engine/image/Image.h"
#include "engine/renderer/gl/GLProgramCache.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"

namespace render_test {

using namespace engine;

// May be called again in a test to change the size; the old session is then torn down first. A
// failed ASSERT only returns from here, so the caller has to check for it before drawing.
void GLSession::openView(int width, int height, float designWidth, float designHeight) {
    if (view) TearDown();
    std::string error;
    view = GLView::createHeadless(width, height, &error);
    ASSERT_NE(view, nullptr) << "headless GL (EGL surfaceless platform) cannot be made on this machine: "
                             << error;
    Director* director = Director::getInstance();
    // The view and its renderer are in place before the projection is set and the scene starts.
    director->setView(view);
    director->setRenderer(view->renderer());
    ASSERT_TRUE(view->setDesignResolutionSize(designWidth, designHeight, ResolutionPolicy::FixedWidth));
    director->setProjection2D();
    scene = Scene::create();
    director->runWithScene(scene);
}

// The order matters: the director lets go of the scene, then the caches drop their textures while
// the view and its GL context still exist, and the view goes last. It also copes with a view that
// was never made.
void GLSession::TearDown() {
    Director::destroyInstance();
    TextureCache::instance().removeAllTextures();
    SpriteFrameCache::instance().removeSpriteFrames();
    AnimationCache::instance().removeAllAnimations();
    if (view) view->release();
    view = nullptr;
    scene = nullptr;
}

void GLSession::frame(float dt) {
    Director::getInstance()->step(dt);
    // Empty means not read yet, so the next pixel() fetches the new frame.
    framePixels.clear();
}

Color4B GLSession::pixel(int x, int y) const {
    if (framePixels.empty()) view->readFramePixels(&framePixels);
    int w = int(view->getFrameSize().width);
    // Four bytes per pixel, row after row: in a frame 100 wide, (3, 2) starts at (200 + 3) * 4 =
    // 812.
    size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
    // A position past the end of the buffer, or a failed read, gives transparent black.
    if (i + 3 >= framePixels.size()) return Color4B(0, 0, 0, 0);
    return Color4B(framePixels[i], framePixels[i + 1], framePixels[i + 2], framePixels[i + 3]);
}

unsigned GLSession::drawCalls() const { return Director::getInstance()->getDrawCalls(); }

std::string GLSession::solidPNG(const std::string& name, int w, int h, Color4B color) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = color.r;
        rgba[i + 1] = color.g;
        rgba[i + 2] = color.b;
        rgba[i + 3] = color.a;
    }
    return writePNG(name, w, h, rgba);
}

std::string GLSession::writePNG(const std::string& name, int w, int h, const std::vector<uint8_t>& rgba) {
    std::string path = scratch.file(name);
    // A failed save marks the test as failed but still returns the path.
    EXPECT_TRUE(savePNG(path, rgba.data(), w, h, 4, false)) << path;
    return path;
}

::testing::AssertionResult near(Color4B a, Color4B e, int tolerance) {
    // Works on ints, so 3 - 5 is -2 and does not wrap; a difference equal to the tolerance still
    // passes.
    auto off = [tolerance](int x, int y) { return std::abs(x - y) > tolerance; };
    if (off(a.r, e.r) || off(a.g, e.g) || off(a.b, e.b) || off(a.a, e.a)) {
        return ::testing::AssertionFailure() << "got (" << int(a.r) << "," << int(a.g) << "," << int(a.b) << ","
                                             << int(a.a) << ") expected (" << int(e.r) << "," << int(e.g) << ","
                                             << int(e.b) << "," << int(e.a) << ") ±" << tolerance;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace render_test
