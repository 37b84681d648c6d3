/*
 * Keeps the frame's state and figures: beginFrame resets them, endFrame publishes them as the last
 * frame's, and the uncounted pair restores a snapshot.
 */
#include "engine/renderer/Renderer.h"

namespace engine {

void Renderer::beginFrame() {
    drawCalls_ = 0;
    frameStats_ = RenderStats();
    inFrame_ = true;
    onBeginFrame();
}

void Renderer::endFrame() {
    // Runs before the totals are copied, so draws it issues still count.
    onEndFrame();
    inFrame_ = false;
    lastFrameDrawCalls_ = drawCalls_;
    lastFrameStats_ = frameStats_;
    lastFrameStats_.drawCalls = drawCalls_;
    ++framesDrawn_;
}

void Renderer::beginUncounted() {
    flush();  // counts the draws made so far
    // There is one snapshot, so uncounted sections must not nest.
    countedDrawCalls_ = drawCalls_;
    countedStats_ = frameStats_;
}

void Renderer::endUncounted() {
    flush();  // counts the draws made so far
    drawCalls_ = countedDrawCalls_;
    frameStats_ = countedStats_;
}

void Renderer::setBatchingEnabled(bool on) {
    if (!on) flush();
    batching_ = on;
}

void Renderer::setProjection2D(Size designSize, const Rect& viewport) {
    projectionSize_ = designSize;
    viewport_ = viewport;
}

}  // namespace engine
