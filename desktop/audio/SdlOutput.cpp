// The sound device through SDL2's audio subsystem. SDL calls the mixer
// from its own audio thread and converts the float stereo blocks to
// whatever the device takes.
#include <SDL.h>

#include "engine/profiler/Profiler.h"
#include "fmodex/output.h"

namespace fmodex {
namespace {

class SdlOutput : public Output {
public:
    ~SdlOutput() override { close(); }
    const char* name() const override { return "sdl"; }

    bool open(const OutputFormat& wanted, MixFunction mix, OutputFormat* actual) override {
        if (device_) return false;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        mix_ = std::move(mix);
        SDL_AudioSpec want, have;
        SDL_zero(want);
        want.freq = wanted.sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = static_cast<Uint16>(wanted.blockFrames);
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        // No allowed changes: SDL converts to the device's own format.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mix_ = nullptr;
            return false;
        }
        if (actual) {
            *actual = wanted;
            actual->channels = 2;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void close() override {
        if (!device_) return;
        SDL_CloseAudioDevice(device_);  // waits for the callback to return
        device_ = 0;
        mix_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

private:
    static void SDLCALL callback(void* user, Uint8* stream, int bytes) {
        thread_local bool named = false;
        if (!named) engine::profiler::setThreadName("audio");
        named = true;
        engine::profiler::Scope scope("mix");
        auto* self = static_cast<SdlOutput*>(user);
        self->mix_(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
    }

    SDL_AudioDeviceID device_ = 0;
    MixFunction mix_;
};

}  // namespace

std::unique_ptr<Output> createSdlOutput() { return std::make_unique<SdlOutput>(); }

}  // namespace fmodex
