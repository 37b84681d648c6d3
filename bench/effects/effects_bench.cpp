// Visual effects at scale.
//   - BM_ComEffectsStep: one engine frame with 200 combined effects playing
//     at once (12 frames each, wrapping round and round) against
//     BM_SpriteAnimationFloor, the same number of sprites running the engine's
//     plain sprite-frame animation of the same frames (goal: within 1.5x).
//   - BM_CaptureScreenBlur: captureScreenBlur(12, 2) of a 1136 x 640 scene
//     drawn headless (llvmpipe), the time per capture.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "ani/AniRecords.h"
#include "ani/CComEffNode.h"
#include "ani/ComEffectParserJson.h"
#include "effects/SpriteBlur.h"
#include "engine/actions/CompositeActions.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/director/View.h"
#include "engine/image/Image.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/gl/GL.h"
#include "engine/director/GLView.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Animate.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "support/TimingReporter.h"

namespace {

using namespace engine;

// Measures visual effects in a live scene on the shared Director: stepping many effects, stepping
// as many plain animated sprites, and blurring the screen. The two stepping benchmarks go through
// freshScene and stepFrames, so their timed loops are identical and only the nodes differ. Each
// benchmark drains its autorelease pool before timing, then destroys the Director and empties the
// caches it filled, so that the next run starts without its data. The effect files are written
// once, on first use, and cleanUp deletes them after the last run.
constexpr int kEffects = 200;
constexpr int kFrames = 12;

// An effect folder of 12 frames of 16 x 16 in a temporary folder.
const std::string& effectFolder() {
    // The lambda runs on the first call only and later calls return the same path. Callers ask for
    // the folder during setup, so writing the files never falls inside a timed loop.
    static std::string folder = [] {
        char pattern[] = "/tmp/varn-fx-bench-XXXXXX";
        // mkdtemp fills in the X's in place, which is why the pattern is a writable array. If it
        // fails, the files go straight into /tmp.
        std::string dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        std::string frames, imgs;
        for (int i = 0; i < kFrames; ++i) {
            // The frames lie side by side in one row, so frame 3 has the rectangle
            // {{48,0},{16,16}}.
            frames += "<key>f" + std::to_string(i) + "</key><dict><key>frame</key><string>{{" +
                      std::to_string(16 * i) + ",0},{16,16}}</string><key>offset</key><string>{0,0}</string>"
                      "<key>rotated</key><false/><key>sourceSize</key><string>{16,16}</string></dict>";
            imgs += std::string(i ? "," : "") + "\"f" + std::to_string(i) + "\"";
        }
        const std::string plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" +
                                  frames + "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                                  "<key>textureFileName</key><string>eff.png</string></dict></dict></plist>";
        // The names in "imgs" must match the frame keys of the plist, f0 to f11.
        const std::string json = "{\"ani_s\":{\"imgs\":[" + imgs + "],\"fr\":" + std::to_string(kFrames) +
                                 "},\"fps\":24}";
        FileUtils::writeFileAtomically(dir + "/eff.plist", plist.data(), plist.size());
        FileUtils::writeFileAtomically(dir + "/eff.json", json.data(), json.size());
        // One strip of 192 x 16 RGBA pixels, 12,288 bytes, holding all 12 frames.
        std::vector<uint8_t> rgba(size_t(16 * kFrames) * 16 * 4, 200);
        savePNG(dir + "/eff.png", rgba.data(), 16 * kFrames, 16, 4, false);
        return dir;
    }();
    return folder;
}

void cleanUp() {
    // The files go first because rmdir removes only an empty directory.
    for (const char* name : {"/eff.plist", "/eff.json", "/eff.png"}) std::remove((effectFolder() + name).c_str());
    ::rmdir(effectFolder().c_str());
}

Scene* freshScene() {
    Scene* scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    // A step of zero seconds runs one frame on the empty scene without advancing time, before the
    // caller adds its nodes.
    Director::getInstance()->step(0);
    return scene;
}

void stepFrames(benchmark::State& state) {
    Director* director = Director::getInstance();
    // 30 steps of 1/60 s make half a second, which is one full round of 12 frames at 24 frames a
    // second.
    for (int i = 0; i < 30; ++i) director->step(1.0f / 60);  // every effect under way
    for (auto _ : state) director->step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * kEffects);
}

void BM_ComEffectsStep(benchmark::State& state) {
    AutoreleasePool pool;
    Scene* scene = freshScene();
    an::AniNodeData data;
    for (int i = 0; i < kEffects; ++i) {
        an::CComEffNode* effect = an::CComEffNode::create();
        // A grid of 20 columns, 50 units apart: effect 45 lands in column 5, row 2, at (250, 100).
        data.x = float(i % 20) * 50;
        data.y = float(i / 20) * 50;
        effect->InitWithPath(effectFolder(), nullptr, scene, data);
        // mode 0 from a frame of its own, a count that wraps for ever
        effect->play({an::tagEffInfo{i % kFrames, 1 << 28, 0, 0, true}}, 1);
    }
    // Releases the references left over from creation now, so that this work is not timed with the
    // first step.
    pool.drain();
    stepFrames(state);
    // The Director goes first, the drain then frees what its teardown left in the pool, and only
    // then are the shared caches emptied.
    Director::destroyInstance();
    pool.drain();
    an::ComEffectParserJson::eff_datas().clear();
    SpriteFrameCache::instance().removeSpriteFrames();
}
BENCHMARK(BM_ComEffectsStep)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_SpriteAnimationFloor(benchmark::State& state) {
    AutoreleasePool pool;
    Scene* scene = freshScene();
    SpriteFrameCache& frames = SpriteFrameCache::instance();
    frames.addSpriteFramesWithFile(effectFolder() + "/eff.plist");
    std::vector<SpriteFrame*> list;
    for (int i = 0; i < kFrames; ++i) list.push_back(frames.getSpriteFrameByName("f" + std::to_string(i)));
    // 1/24 s a frame matches the "fps":24 of the effect file, so both sides change frames at the
    // same rate. All the sprites share this animation, but each gets an Animate of its own.
    Animation* animation = Animation::createWithSpriteFrames(list, 1.0f / 24);
    for (int i = 0; i < kEffects; ++i) {
        Sprite* sprite = Sprite::create();
        sprite->setPosition(float(i % 20) * 50, float(i / 20) * 50);
        scene->addChild(sprite);
        sprite->runAction(RepeatForever::create(Animate::create(animation)));
    }
    pool.drain();
    stepFrames(state);
    Director::destroyInstance();
    pool.drain();
    frames.removeSpriteFrames();
}
BENCHMARK(BM_SpriteAnimationFloor)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_CaptureScreenBlur(benchmark::State& state) {
    std::string error;
    GLView* view = GLView::createHeadless(1136, 640, &error);
    if (!view) {
        // Without headless GL only this benchmark is skipped; the stepping benchmarks need no
        // view.
        state.SkipWithError(("headless GL cannot be made: " + error).c_str());
        return;
    }
    AutoreleasePool pool;
    FileUtils& files = FileUtils::instance();
    files.addSearchPath(std::string(VARN_SOURCE_DIR) + "/samples/demo/assets");
    Director* director = Director::getInstance();
    director->setView(view);
    director->setRenderer(view->renderer());
    // The design size equals the view size, so nothing is scaled to fit. View, renderer and
    // projection are set before freshScene, whose first step already uses them.
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::FixedWidth);
    director->setProjection2D();
    Scene* scene = freshScene();
    Texture2D* texture = TextureCache::instance().addImage(effectFolder() + "/eff.png");
    for (int i = 0; i < 100; ++i) {
        Sprite* sprite = Sprite::createWithTexture(texture);
        // The multipliers share no factor with the screen size, which scatters the sprites without
        // repeats: sprite 12 lands at (28, 92).
        sprite->setPosition(float((i * 97) % 1136), float((i * 61) % 640));
        sprite->setScale(3);
        scene->addChild(sprite);
    }
    director->step(1.0f / 60);
    for (auto _ : state) {
        Sprite* frosted = varn::captureScreenBlur(12, 2);
        if (!frosted) {
            state.SkipWithError("captureScreenBlur gave no sprite");
            // SkipWithError does not leave the loop by itself, hence the break.
            break;
        }
        // Waits until GL has finished drawing, so each capture pays for its own work. The drain
        // after it frees the sprite, and that is timed too, but captures do not pile up.
        glFinish();
        pool.drain();
    }
    Director::destroyInstance();
    pool.drain();
    TextureCache::instance().removeAllTextures();
    // The view goes last, after the textures made while it was in place.
    view->release();
}
BENCHMARK(BM_CaptureScreenBlur)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    varn_bench::TimingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("200 combined effects / 200 sprite-frame animations", "BM_ComEffectsStep",
                        "BM_SpriteAnimationFloor", "(goal <= 1.5x)");
    const double capture = reporter.seconds("BM_CaptureScreenBlur");
    // Times are in seconds, hence the factor of 1000. A time of zero or less prints nothing.
    if (capture > 0) std::printf("captureScreenBlur(12, 2) at 1136x640: %.2f ms\n", capture * 1000);
    cleanUp();
    benchmark::Shutdown();
    return 0;
}
