// Mixing 32 playing channels for 10 s of audio through the sound layer,
// against the floor: a plain gain-and-add loop over the same decoded
// buffers. Counters: ratio to the floor (goal within 3x) and how many times
// faster than real time the mix runs.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fmodex/fmod.hpp"
#include "fmodex/output.h"

namespace {

// Both benchmarks mix the same 32 sine buffers, which one shared fixture holds with a left and
// right gain for each. The floor reads the floats directly; the mixer benchmark first encodes each
// buffer as a WAV in memory, through libsndfile callbacks that write to a Sink, and opens the
// result as a sound. The fixture's gains and the volume and pan set on the channels come from the
// same figures written twice, so change them together. Building, encoding, loading and starting
// channels all stay outside the timed part.
constexpr int kRate = 44100;
constexpr int kChannels = 32;
constexpr int64_t kFrames = 10 * kRate;

struct Sink {
    std::string bytes;
    sf_count_t offset = 0;
};
sf_count_t len(void* u) { return static_cast<sf_count_t>(static_cast<Sink*>(u)->bytes.size()); }
sf_count_t seek(sf_count_t o, int w, void* u) {
    auto* s = static_cast<Sink*>(u);
    s->offset = (w == SEEK_CUR ? s->offset : w == SEEK_END ? len(u) : 0) + o;
    return s->offset;
}
sf_count_t rd(void*, sf_count_t, void*) { return 0; }
sf_count_t wr(const void* p, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    // Grow only when the write passes the end. A write after seeking back overwrites in place, so
    // the WAV header can be updated without touching the samples behind it.
    if (s->offset + n > len(u)) s->bytes.resize(static_cast<size_t>(s->offset + n));
    std::memcpy(&s->bytes[static_cast<size_t>(s->offset)], p, static_cast<size_t>(n));
    s->offset += n;
    return n;
}
sf_count_t tell(void* u) { return static_cast<Sink*>(u)->offset; }

std::string encodeWav(const std::vector<float>& mono) {
    SF_VIRTUAL_IO io = {len, seek, rd, wr, tell};
    Sink sink;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    sf_writef_float(f, mono.data(), static_cast<sf_count_t>(mono.size()));
    // Closing completes the header through the callbacks, so the bytes may be copied out only
    // afterwards, and `io` and `sink` have to live until then.
    sf_close(f);
    return sink.bytes;
}

struct Fixture {
    std::vector<std::vector<float>> buffers;
    std::vector<float> gainL, gainR;
    Fixture() {
        for (int c = 0; c < kChannels; ++c) {
            std::vector<float> b(static_cast<size_t>(kFrames));
            // The small peak leaves headroom: 32 channels of 0.02 at gain 0.8 add up to at most
            // 0.512 on a side.
            for (int64_t i = 0; i < kFrames; ++i) b[size_t(i)] = 0.02f * std::sin(0.01f * float(i) * float(c + 1));
            buffers.push_back(std::move(b));
            // Pan runs evenly from -1 to 1, and only the far side is turned down: channel 0 gets
            // 0.8 left and 0 right, channel 15 has pan -0.032 and gets 0.8 and about 0.774.
            const float pan = -1.0f + 2.0f * float(c) / (kChannels - 1);
            gainL.push_back(0.8f * std::min(1.0f, 1.0f - pan));
            gainR.push_back(0.8f * std::min(1.0f, 1.0f + pan));
        }
    }
};
Fixture& fixture() {
    static Fixture f;
    return f;
}

void realTimeCounter(benchmark::State& state) {
    // The 10.0 is the length of kFrames in seconds and must follow it. kIsRate divides by the
    // measured time: 4 iterations in 0.5 s give 40 / 0.5 = 80.
    state.counters["x_real_time"] = benchmark::Counter(10.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The floor: gain and add each buffer into a stereo block, block by block.
void BM_PlainSum32(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<float> out(512 * 2);
    for (auto _ : state) {
        for (int64_t start = 0; start < kFrames; start += 512) {
            // 441000 is not a multiple of 512: after 861 full blocks the last one has 168 frames,
            // and only the first 336 floats are cleared and filled.
            const int n = int(std::min<int64_t>(512, kFrames - start));
            std::fill(out.begin(), out.begin() + 2 * n, 0.0f);
            for (int c = 0; c < kChannels; ++c) {
                const float* src = f.buffers[size_t(c)].data() + start;
                const float gl = f.gainL[size_t(c)], gr = f.gainR[size_t(c)];
                for (int k = 0; k < n; ++k) {
                    out[size_t(2 * k)] += src[k] * gl;
                    out[size_t(2 * k + 1)] += src[k] * gr;
                }
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    realTimeCounter(state);
}
BENCHMARK(BM_PlainSum32)->Unit(benchmark::kMillisecond);

// The layer's mixer: 32 sample channels at their own rate (or resampled by
// `range(0)` percent), panned across the field, through the null output.
void BM_Mixer32(benchmark::State& state) {
    Fixture& f = fixture();
    fmodex::NullOutput* output = nullptr;
    // Installed before the system is created. The layer gets ownership of the output, and a bare
    // pointer stays here for the call to advance.
    fmodex::setOutputFactory([&output] {
        auto o = std::make_unique<fmodex::NullOutput>(fmodex::Pacing::Manual);
        output = o.get();
        return o;
    });
    FMOD::System* sys = nullptr;
    FMOD_System_Create(&sys);
    sys->init(kChannels, FMOD_INIT_NORMAL, nullptr);
    std::vector<std::string> files;
    std::vector<FMOD::Sound*> sounds;
    for (int c = 0; c < kChannels; ++c) {
        files.push_back(encodeWav(f.buffers[size_t(c)]));
        FMOD_CREATESOUNDEXINFO info{};
        info.cbsize = sizeof info;
        info.length = unsigned(files.back().size());
        FMOD::Sound* s = nullptr;
        sys->createSound(files.back().data(), FMOD_OPENMEMORY | FMOD_CREATESAMPLE, &info, &s);
        sounds.push_back(s);
    }
    const float speed = float(state.range(0)) / 100.0f;
    for (auto _ : state) {
        state.PauseTiming();
        for (int c = 0; c < kChannels; ++c) {
            FMOD::Channel* ch = nullptr;
            sys->playSound(FMOD_CHANNEL_FREE, sounds[size_t(c)], false, &ch);
            ch->setVolume(0.8f);
            ch->setPan(-1.0f + 2.0f * float(c) / (kChannels - 1));
            ch->setFrequency(kRate * speed);
            // At 150 percent, 10 s of output use up 15 s of a 10 s clip. Without the loop the
            // channels would end after about 6.7 s and the rest of the mix would have nothing to
            // do.
            ch->setMode(FMOD_LOOP_NORMAL);
        }
        state.ResumeTiming();
        output->advance(kFrames);
        state.PauseTiming();
        FMOD::ChannelGroup* master = nullptr;
        sys->getMasterChannelGroup(&master);
        // Frees all 32 channels for the next iteration, untimed like the starts.
        master->stop();
        state.ResumeTiming();
    }
    realTimeCounter(state);
    for (FMOD::Sound* s : sounds) s->release();
    sys->release();
    // The factory captures the local `output` by reference, so it must not stay installed after
    // the return.
    fmodex::setOutputFactory(nullptr);
}
BENCHMARK(BM_Mixer32)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
