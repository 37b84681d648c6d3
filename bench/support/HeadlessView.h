#pragma once
// The headless GL view the drawing benchmarks draw into: 1136 x 640 pixels
// showing the 1136 x 640 design, installed in the director with its GL
// renderer. Null (and the benchmark skipped with the reason) when headless
// GL cannot be made. The caller releases the view.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"

namespace varn_bench {

inline engine::GLView* openHeadlessView(benchmark::State& state) {
    std::string error;
    engine::GLView* view = engine::GLView::createHeadless(1136, 640, &error);
    if (!view) {
        state.SkipWithError(("headless GL cannot be made: " + error).c_str());
        return nullptr;
    }
    engine::Director* director = engine::Director::getInstance();
    director->setView(view);
    director->setRenderer(view->renderer());
    view->setDesignResolutionSize(1136, 640, engine::ResolutionPolicy::FixedWidth);
    director->setProjection2D();
    return view;
}

}  // namespace varn_bench
