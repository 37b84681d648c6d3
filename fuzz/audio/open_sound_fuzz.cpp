// Opens arbitrary bytes as a sample and as a stream, plays both and mixes a
// little of each: decoding, seeking and the stream window must stay inside
// their buffers whatever the bytes claim.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fmodex/fmod.hpp"
#include "fmodex/output.h"

// libsndfile's Ogg Vorbis reader leaks the Vorbis header state when it
// gives up on some broken streams; that is the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

namespace {
struct Harness {
    FMOD::System* sys = nullptr;
    fmodex::NullOutput* output = nullptr;
    Harness() {
        fmodex::setOutputFactory([this] {
            auto o = std::make_unique<fmodex::NullOutput>(fmodex::Pacing::Manual);
            output = o.get();
            return o;
        });
        FMOD_System_Create(&sys);
        sys->init(32, FMOD_INIT_NORMAL, nullptr);
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    if (size == 0) return 0;
    const FMOD_MODE modes[] = {FMOD_CREATESAMPLE, FMOD_CREATESTREAM};
    for (FMOD_MODE mode : modes) {
        FMOD_CREATESOUNDEXINFO info;
        std::memset(&info, 0, sizeof info);
        info.cbsize = sizeof info;
        info.length = static_cast<unsigned>(size);
        FMOD::Sound* sound = nullptr;
        if (h.sys->createSound(reinterpret_cast<const char*>(data), FMOD_OPENMEMORY | mode, &info, &sound) != FMOD_OK)
            continue;
        unsigned length = 0;
        sound->getLength(&length, FMOD_TIMEUNIT_PCM);
        FMOD::Channel* ch = nullptr;
        if (h.sys->playSound(FMOD_CHANNEL_FREE, sound, false, &ch) == FMOD_OK) {
            ch->setMode(FMOD_LOOP_NORMAL);
            ch->setFrequency(size % 2 ? 96000.0f : 11025.0f);
            h.output->advance(2048);
            if (length > 1) ch->setPosition(length / 2, FMOD_TIMEUNIT_PCM);
            h.output->advance(2048);
        }
        sound->release();
    }
    return 0;
}
