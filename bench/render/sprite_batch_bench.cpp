// Sprites from one atlas drawn headless (llvmpipe), moved and turned every
// frame: plain sprites under plain layers (the renderer batches them on its
// own) against the same sprites in one sprite batch node, and against the
// plain sprites with the renderer's batching off (one draw per sprite, as
// before batching). Then sprites of three atlases, and sprites and labels,
// interleaved in drawing order or grouped by z order.
//
// Each iteration is one frame: the sprites' moves, the director's step
// (tick + draw) and glFinish, so the rasteriser's work is in the wall time.
// The CPU time is the submitting (main) thread alone: Mesa's rasteriser
// threads dominate the wall time here, where a phone's GPU would not take
// the CPU. Counters: the frame's draw calls, batches and culled quads, and
// the process's CPU time per frame (the rasteriser's threads included).
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/image/Image.h"
#include "engine/label/LabelTTF.h"
#include "engine/platform/FileUtils.h"
#include "engine/director/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "support/HeadlessView.h"
#include "support/TimingReporter.h"

namespace {

using namespace engine;

constexpr int kFramesPerSide = 4;  // 16 frames of 32 x 32 in a 128 x 128 atlas
constexpr int kLayers = 4;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Atlas `index` (0, 1, 2) in `dir`, frames "a<index>f<n>".
void writeAtlas(const std::string& dir, int index) {
    const int size = 32 * kFramesPerSide;
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &rgba[size_t(y * size + x) * 4];
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 2);
            p[2] = uint8_t((x / 32 + y / 32) * 30 + index * 70);
            p[3] = (x % 32 > 2 && y % 32 > 2) ? 255 : 0;
        }
    const std::string name = "atlas" + std::to_string(index);
    savePNG(dir + name + ".png", rgba.data(), size, size, 4, false);
    std::string frames;
    for (int i = 0; i < kFramesPerSide * kFramesPerSide; ++i) {
        char entry[256];
        snprintf(entry, sizeof entry,
                 "<key>a%df%d</key><dict><key>frame</key><string>{{%d,%d},{32,32}}</string>"
                 "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{32,32}</string></dict>",
                 index, i, (i % kFramesPerSide) * 32, (i / kFramesPerSide) * 32);
        frames += entry;
    }
    std::string plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
                        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                        "<key>textureFileName</key><string>" + name + ".png</string></dict></dict></plist>";
    FileUtils::writeFileAtomically(dir + name + ".plist", plist.data(), plist.size());
}

// CPU time of every thread of the process: Mesa's rasteriser threads do
// the fragment work, which the wall time shows only when the machine is idle.
double processSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Stage {
    GLView* view = nullptr;
    std::string dir;
    std::vector<Sprite*> sprites;  // held by the scene

    bool open(benchmark::State& state) {
        view = varn_bench::openHeadlessView(state);
        if (!view) return false;
        char dirTemplate[] = "/tmp/varn-bench-XXXXXX";
        dir = std::string(mkdtemp(dirTemplate)) + "/";
        for (int atlas = 0; atlas < 3; ++atlas) {
            writeAtlas(dir, atlas);
            SpriteFrameCache::instance().addSpriteFramesWithFile(dir + "atlas" + std::to_string(atlas) + ".plist");
        }
        return true;
    }

    void close() {
        Director::destroyInstance();
        SpriteFrameCache::instance().removeSpriteFrames();
        TextureCache::instance().removeAllTextures();
        if (view) view->release();
        FileUtils::removeDirectory(dir);
    }

    // `count` sprites, the i-th from atlas atlasOf(i), added to parentOf(i)
    // with z order zOf(i); the drawn size is `pixels` square.
    template <class AtlasOf, class ParentOf, class ZOf>
    void fill(int count, float pixels, AtlasOf atlasOf, ParentOf parentOf, ZOf zOf) {
        for (int i = 0; i < count; ++i) {
            const std::string frame =
                "a" + std::to_string(atlasOf(i)) + "f" + std::to_string(i % (kFramesPerSide * kFramesPerSide));
            Sprite* s = Sprite::createWithSpriteFrameName(frame);
            s->setScale(pixels / 32);
            parentOf(i)->addChild(s, zOf(i));
            sprites.push_back(s);
        }
    }

    // Every sprite moves and turns each frame.
    void move(int frame) {
        const size_t n = sprites.size();
        for (size_t i = 0; i < n; ++i) {
            const int k = int(i) * 37 + frame * 3;
            sprites[i]->setPosition(float(k % 1100 + 18), float((int(i) * 53 + frame) % 600 + 20));
            sprites[i]->setRotation(float((int(i) + frame * 2) % 360));
        }
    }

    void run(benchmark::State& state) {
        Director* director = Director::getInstance();
        int frame = 0;
        move(frame++);
        director->step(1.0f / 60);
        const double processStart = processSeconds();
        for (auto _ : state) {
            move(frame++);
            director->step(1.0f / 60);
            glFinish();
        }
        state.counters["process_cpu_ms"] =
            state.iterations() ? (processSeconds() - processStart) * 1000 / double(state.iterations()) : 0;
        const RenderStats& stats = director->getRenderStats();
        state.counters["draw_calls"] = double(stats.drawCalls);
        state.counters["batches"] = double(stats.batches);
        state.counters["culled"] = double(stats.culled);
        state.counters["sprites"] = double(sprites.size());
    }
};

Scene* sceneWithLayers(std::vector<Layer*>* layers) {
    Scene* scene = Scene::create();
    for (int i = 0; i < kLayers; ++i) {
        Layer* layer = Layer::create();
        scene->addChild(layer);
        layers->push_back(layer);
    }
    return scene;
}

// Plain sprites of one atlas spread over plain layers.
void plainSprites(benchmark::State& state, int count, float pixels, bool batching) {
    Stage stage;
    if (!stage.open(state)) return;
    Director::getInstance()->setBatchingEnabled(batching);
    std::vector<Layer*> layers;
    Scene* scene = sceneWithLayers(&layers);
    stage.fill(count, pixels, [](int) { return 0; }, [&](int i) { return layers[size_t(i % kLayers)]; },
               [](int) { return 0; });
    Director::getInstance()->runWithScene(scene);
    stage.run(state);
    stage.close();
}

// Fill cost: 200 sprites of 128 x 128 pixels (fragments dominate), plain or
// all with an additive colour, which draws them with the additive program
// (as every sprite was drawn before the program was chosen per batch). The
// "vertex_bytes" counter is what a sprite streams to GL.
void fillSprites(benchmark::State& state, bool additive) {
    Stage stage;
    if (!stage.open(state)) return;
    std::vector<Layer*> layers;
    Scene* scene = sceneWithLayers(&layers);
    stage.fill(200, 128, [](int) { return 0; }, [&](int) { return layers[0]; }, [](int) { return 0; });
    if (additive)
        for (Sprite* s : stage.sprites) s->setAdditiveColor(Color4F(20, 10, 0, 0));
    Director::getInstance()->runWithScene(scene);
    stage.run(state);
    state.counters["vertex_bytes"] = double(4 * sizeof(RenderVertex) + (additive ? 4 * sizeof(Color4F) : 0));
    stage.close();
}

// The same sprites in one batch node.
void batchNodeSprites(benchmark::State& state, int count, float pixels) {
    Stage stage;
    if (!stage.open(state)) return;
    Scene* scene = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(
        SpriteFrameCache::instance().getSpriteFrameByName("a0f0")->getTexture(), size_t(count));
    scene->addChild(batch);
    stage.fill(count, pixels, [](int) { return 0; }, [&](int) { return batch; }, [](int) { return 0; });
    Director::getInstance()->runWithScene(scene);
    stage.run(state);
    stage.close();
}

// Three atlases, sprite i from atlas i % 3: in arrival order (each sprite
// changes the texture) or with the atlas as z order (three runs).
void threeAtlases(benchmark::State& state, int count, bool groupedByZ) {
    Stage stage;
    if (!stage.open(state)) return;
    std::vector<Layer*> layers;
    Scene* scene = sceneWithLayers(&layers);
    stage.fill(count, 8, [](int i) { return i % 3; }, [&](int) { return layers[0]; },
               [&](int i) { return groupedByZ ? i % 3 : 0; });
    Director::getInstance()->runWithScene(scene);
    stage.run(state);
    stage.close();
}

// 1,000 sprites of one atlas and 1,000 labels of one font and size, one
// after the other in drawing order (each label breaks the sprites' batch)
// or grouped by z order (the sprites, then the labels: two runs).
void labelsAndSprites(benchmark::State& state, bool groupedByZ) {
    Stage stage;
    if (!stage.open(state)) return;
    std::vector<Layer*> layers;
    Scene* scene = sceneWithLayers(&layers);
    for (int i = 0; i < 1000; ++i) {
        stage.fill(1, 8, [](int) { return 0; }, [&](int) { return layers[0]; }, [](int) { return 0; });
        LabelTTF* label = LabelTTF::create("L" + std::to_string(i % 10), kFont, 12);
        if (!label) {
            state.SkipWithError("the label's font cannot be read");
            stage.close();
            return;
        }
        label->setPosition(float((i * 41) % 1100 + 18), float((i * 29) % 600 + 20));
        layers[0]->addChild(label, groupedByZ ? 1 : 0);
    }
    Director::getInstance()->runWithScene(scene);
    stage.run(state);
    stage.close();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int count : {2000, 10000}) {
        const std::string n = std::to_string(count);
        for (int pixels : {32, 8}) {
            const std::string suffix = n + "_" + std::to_string(pixels) + "px";
            benchmark::RegisterBenchmark(("BM_PlainSprites_" + suffix).c_str(), plainSprites, count, float(pixels), true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_BatchNode_" + suffix).c_str(), batchNodeSprites, count, float(pixels))
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_PlainSpritesUnbatched_" + suffix).c_str(), plainSprites, count,
                                         float(pixels), false)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("BM_FillPlain_200_128px", fillSprites, false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FillAdditive_200_128px", fillSprites, true)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ThreeAtlasesInterleaved_2000", threeAtlases, 2000, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ThreeAtlasesGroupedByZ_2000", threeAtlases, 2000, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LabelsAndSpritesInterleaved_1000", labelsAndSprites, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LabelsAndSpritesGroupedByZ_1000", labelsAndSprites, true)
        ->Unit(benchmark::kMillisecond);
    varn_bench::WallAndCpuReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* size : {"2000_32px", "2000_8px", "10000_32px", "10000_8px"}) {
        const std::string s = size;
        reporter.printRatio(("plain sprites / batch node, wall, " + s).c_str(), "BM_PlainSprites_" + s,
                            "BM_BatchNode_" + s, "(goal <= 1.2x)");
        reporter.cpu.printRatio(("plain sprites / batch node, main-thread CPU, " + s).c_str(), "BM_PlainSprites_" + s,
                                "BM_BatchNode_" + s, "(goal <= 1.2x)");
        reporter.cpu.printRatio(("unbatched / batched plain sprites, main-thread CPU, " + s).c_str(),
                                "BM_PlainSpritesUnbatched_" + s, "BM_PlainSprites_" + s);
    }
    reporter.printRatio("additive / plain sprites, wall, 200 x 128px", "BM_FillAdditive_200_128px",
                        "BM_FillPlain_200_128px");
    benchmark::Shutdown();
    return 0;
}
