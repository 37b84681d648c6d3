#include "engine/renderer/Renderer.h"

namespace engine {

void Renderer::beginFrame() {
    drawCalls_ = 0;
    inFrame_ = true;
    onBeginFrame();
}

void Renderer::endFrame() {
    onEndFrame();
    inFrame_ = false;
    lastFrameDrawCalls_ = drawCalls_;
    ++framesDrawn_;
}

void Renderer::setProjection2D(Size designSize, const Rect& viewport) {
    projectionSize_ = designSize;
    viewport_ = viewport;
}

}  // namespace engine
