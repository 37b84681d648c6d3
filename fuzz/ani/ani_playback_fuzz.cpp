// libFuzzer entry: see AniPlaybackFuzz.h.
#include "AniPlaybackFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and never deleted, so its folder outlasts every call.
    static ani_fuzz::PlaybackWorld* world = new ani_fuzz::PlaybackWorld();
    ani_fuzz::PlaybackOne(*world, data, size);
    return 0;
}
