// Replays the playback fuzz target's seeds (among them inputs it once
// crashed on) in the sanitizer build.
#include <gtest/gtest.h>

#include "fuzz/ani/AniPlaybackFuzz.h"
#include "SeedCorpus.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"

TEST(PlaybackFuzzSeeds, EverySeedLoadsPlaysAndLetsGo) {
    const std::vector<std::string> files = ani_test::seeds("playback");
    // Requires at least three seeds, so a missing or nearly empty seed folder fails here instead
    // of letting the loop pass without playing anything.
    ASSERT_GE(files.size(), 3u);
    {
        engine::AutoreleasePool pool;
        // One world serves all the seeds in turn, so a node that any input leaves behind is still
        // there to be counted after the last one.
        ani_fuzz::PlaybackWorld world;
        for (const std::string& file : files)
            ani_fuzz::PlaybackOne(world, reinterpret_cast<const uint8_t*>(file.data()), file.size());
        EXPECT_EQ(world.scene->getChildrenCount(), 0u);
        EXPECT_EQ(varn::Singleton<an::xaniManager>::Instance()->Count(), 0);
        engine::Director::destroyInstance();
        pool.drain();
    }
    varn::Singleton<an::xaniManager>::Destroy();
    engine::SpriteFrameCache::instance().removeSpriteFrames();
    engine::TextureCache::instance().removeAllTextures();
}
