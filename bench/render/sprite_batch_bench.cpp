// 2,000 sprites from one atlas, drawn headless (llvmpipe), in a sprite batch
// node against as plain children of the scene. Each iteration is one frame
// (tick + draw + glFinish, so the rasteriser's work is in the time). The
// "draw_calls" counter is the frame's draw calls. Wall time includes Mesa's
// rasteriser threads; CPU time is the submitting thread alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/image/Image.h"
#include "engine/renderer/gl/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/TextureCache.h"
#include "support/HeadlessView.h"

namespace {

using namespace engine;

constexpr int kSprites = 2000;
constexpr int kFramesPerSide = 4;  // 16 frames of 32 x 32 in a 128 x 128 atlas

std::string writeAtlas() {
    char dirTemplate[] = "/tmp/varn-bench-XXXXXX";
    std::string dir = std::string(mkdtemp(dirTemplate)) + "/";
    const int size = 32 * kFramesPerSide;
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t* p = &rgba[size_t(y * size + x) * 4];
            p[0] = uint8_t(x * 2);
            p[1] = uint8_t(y * 2);
            p[2] = uint8_t((x / 32 + y / 32) * 30);
            p[3] = (x % 32 > 2 && y % 32 > 2) ? 255 : 0;
        }
    savePNG(dir + "atlas.png", rgba.data(), size, size, 4, false);
    std::string frames;
    for (int i = 0; i < kFramesPerSide * kFramesPerSide; ++i) {
        char entry[256];
        snprintf(entry, sizeof entry,
                 "<key>f%d</key><dict><key>frame</key><string>{{%d,%d},{32,32}}</string>"
                 "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{32,32}</string></dict>",
                 i, (i % kFramesPerSide) * 32, (i / kFramesPerSide) * 32);
        frames += entry;
    }
    std::string plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
                        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                        "<key>textureFileName</key><string>atlas.png</string></dict></dict></plist>";
    FileUtils::writeFileAtomically(dir + "atlas.plist", plist.data(), plist.size());
    return dir;
}

struct Stage {
    GLView* view = nullptr;
    std::string dir;

    bool open(benchmark::State& state) {
        view = varn_bench::openHeadlessView(state);
        if (!view) return false;
        dir = writeAtlas();
        SpriteFrameCache::instance().addSpriteFramesWithFile(dir + "atlas.plist");
        return true;
    }

    void close() {
        Director::destroyInstance();
        SpriteFrameCache::instance().removeSpriteFrames();
        TextureCache::instance().removeAllTextures();
        if (view) view->release();
        FileUtils::removeDirectory(dir);
    }
};

// state.range(0): the drawn sprite size in pixels (32: the frames as they are;
// 8: a quarter, so the rasteriser's fill weighs less than the submissions).
void fill(Node* parent, float pixels) {
    for (int i = 0; i < kSprites; ++i) {
        Sprite* s = Sprite::createWithSpriteFrameName("f" + std::to_string(i % (kFramesPerSide * kFramesPerSide)));
        s->setPosition(float((i * 37) % 1100 + 18), float((i * 53) % 600 + 20));
        s->setRotation(float(i % 360));
        s->setScale(pixels / 32);
        parent->addChild(s);
    }
}

void runFrames(benchmark::State& state) {
    Director* director = Director::getInstance();
    director->step(1.0f / 60);
    for (auto _ : state) {
        director->step(1.0f / 60);
        glFinish();
    }
    state.counters["draw_calls"] = double(director->getDrawCalls());
    state.counters["sprites"] = kSprites;
}

void BM_Sprites2000_Batched(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    Scene* scene = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(
        SpriteFrameCache::instance().getSpriteFrameByName("f0")->getTexture(), kSprites);
    scene->addChild(batch);
    fill(batch, float(state.range(0)));
    Director::getInstance()->runWithScene(scene);
    runFrames(state);
    stage.close();
}

void BM_Sprites2000_Unbatched(benchmark::State& state) {
    Stage stage;
    if (!stage.open(state)) return;
    Scene* scene = Scene::create();
    fill(scene, float(state.range(0)));
    Director::getInstance()->runWithScene(scene);
    runFrames(state);
    stage.close();
}

BENCHMARK(BM_Sprites2000_Batched)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites2000_Unbatched)->Arg(32)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
