// Labels drawn headless (llvmpipe), each iteration one frame (tick + draw +
// glFinish). Two comparisons:
//   - 500 labels of 20 characters whose text changes every frame against the
//     same labels with fixed text: the cost of laying text out again;
//   - 1,000 static labels of one font against 1,000 sprites from one atlas:
//     draw calls (goal: one per font page once the renderer batches) and
//     frame time (goal: within 1.5x).
// The "draw_calls" counter is the last frame's draw calls.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/image/Image.h"
#include "engine/label/FontAtlas.h"
#include "engine/label/LabelTTF.h"
#include "engine/platform/FileUtils.h"
#include "engine/director/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "support/HeadlessView.h"
#include "support/TimingReporter.h"

namespace {

using namespace engine;

// Measures label layout and drawing by filling a headless stage with labels or sprites and
// stepping the Director once per iteration. Every benchmark opens a Stage, populates its scene,
// runs its loop and closes the Stage again, because the Director and the texture and font caches
// are shared by all of them. runFrames is the common timed loop; the relayout benchmark has its
// own, which never steps the Director and so leaves drawing out. Labels and sprites are scattered
// by the same formula, so the static comparison differs in what is drawn and not in where.
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kChars = 20;

// Holds what one benchmark needs on screen. After a successful open the caller must call close;
// after a failed one it returns at once, with nothing to close.
struct Stage {
    GLView* view = nullptr;
    Scene* scene = nullptr;

    bool open(benchmark::State& state) {
        view = varn_bench::openHeadlessView(state);
        if (!view) return false;
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        return true;
    }
    void close() {
        // The order matters: destroying the Director lets go of the scene and its labels, only
        // then can purgeUnused find their font atlases unused, and the view is released after
        // everything that was drawn through it.
        Director::destroyInstance();
        TextureCache::instance().removeAllTextures();
        FontAtlas::purgeUnused();
        if (view) view->release();
    }
};

// Text number `n`: 20 characters of the printable ASCII range.
std::string textOf(int n) {
    std::string s;
    // The codes run from '!' (33) to 'z' (122), so there are no spaces and no multi-byte
    // characters. Text 0 starts with "!." and text 1 with "(". The texts repeat after 90, and `n`
    // must not be negative or the remainder could leave the range.
    for (int i = 0; i < kChars; ++i) s.push_back(char('!' + (n * 7 + i * 13) % 90));
    return s;
}

std::vector<LabelTTF*> addLabels(Scene* scene, int count) {
    std::vector<LabelTTF*> labels;
    for (int i = 0; i < count; ++i) {
        LabelTTF* label = LabelTTF::create(textOf(i), kFont, 14);
        // Keeps x within 70 to 1069 and y within 20 to 619; label 30 lands at (180, 410).
        label->setPosition(float((i * 37) % 1000 + 70), float((i * 53) % 600 + 20));
        scene->addChild(label);
        labels.push_back(label);
    }
    return labels;
}

void runFrames(benchmark::State& state, const std::function<void(int)>& beforeFrame = nullptr) {
    Director* director = Director::getInstance();
    // The first frame, which has the most to prepare, is drawn before timing starts.
    director->step(1.0f / 60);
    int frame = 0;
    for (auto _ : state) {
        // Runs inside the timed loop, so the cost of changing the texts is counted. Frame numbers
        // start at 1, because the labels were created with the texts of frame 0.
        if (beforeFrame) beforeFrame(++frame);
        director->step(1.0f / 60);
        glFinish();
    }
    state.counters["draw_calls"] = double(director->getDrawCalls());
}

void BM_Labels500_ChangingText(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    std::vector<LabelTTF*> labels = addLabels(stage.scene, 500);
    runFrames(state, [&](int frame) {
        // Label i shows text i + frame, so each label gets a different text on every frame.
        for (size_t i = 0; i < labels.size(); ++i) labels[i]->setString(textOf(frame + int(i)));
    });
    stage.close();
}

// The relayout alone: 500 labels given new text, nothing drawn.
void BM_Labels500_SetStringOnly(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    std::vector<LabelTTF*> labels = addLabels(stage.scene, 500);
    // The texts are made beforehand so that the loop times setString and not the building of
    // strings. The 64 texts all differ, so a label's text changes from one iteration to the next.
    std::vector<std::string> texts;
    for (int i = 0; i < 64; ++i) texts.push_back(textOf(i));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < labels.size(); ++i) labels[i]->setString(texts[size_t(frame + int(i)) % texts.size()]);
    }
    stage.close();
}

void BM_Labels500_FixedText(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    addLabels(stage.scene, 500);
    runFrames(state);
    stage.close();
}

void BM_Labels1000_Static(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    std::vector<LabelTTF*> labels = addLabels(stage.scene, 1000);
    runFrames(state);
    // Has to be read before close, which destroys the labels. All of them use the same font and
    // size, so the first one's atlas speaks for all.
    state.counters["font_pages"] = double(labels.front()->getFontAtlas()->pageCount());
    stage.close();
}

void BM_Sprites1000_OneAtlas(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    char dirTemplate[] = "/tmp/varn-bench-XXXXXX";
    std::string dir = std::string(mkdtemp(dirTemplate)) + "/";
    std::vector<uint8_t> rgba(128 * 128 * 4, 200);
    savePNG(dir + "atlas.png", rgba.data(), 128, 128, 4, false);
    // The rectangles start at x = 0, 8, 16 or 24, so the rightmost ends at 120, inside the
    // 128-pixel atlas. Scaled by 1.4, the width of 96 becomes about 134.
    for (int i = 0; i < 1000; ++i) {
        // A label-sized rectangle (about 140 x 16) of the atlas.
        Sprite* s = Sprite::create(dir + "atlas.png", Rect(float(i % 4) * 8, 0, 96, 16));
        s->setScaleX(1.4f);
        s->setPosition(float((i * 37) % 1000 + 70), float((i * 53) % 600 + 20));
        stage.scene->addChild(s);
    }
    runFrames(state);
    stage.close();
    FileUtils::removeDirectory(dir);
}

BENCHMARK(BM_Labels500_ChangingText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Labels500_FixedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Labels500_SetStringOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Labels1000_Static)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites1000_OneAtlas)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    varn_bench::TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each ratio is the first benchmark's time over the second's: 30 ms against 20 ms gives 1.5.
    reporter.printRatio("500 labels changing text / fixed text", "BM_Labels500_ChangingText", "BM_Labels500_FixedText",
                        "(the relayout cost)");
    reporter.printRatio("1000 static labels / 1000 atlas sprites", "BM_Labels1000_Static", "BM_Sprites1000_OneAtlas",
                        "(goal <= 1.5x)");
    benchmark::Shutdown();
    return 0;
}
