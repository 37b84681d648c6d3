#pragma once
// Test sounds written with libsndfile, and a WAV-file output paced by the
// test so that every check reads exactly the frames that were mixed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fmodex/output.h"

namespace audio_test {

constexpr int kRate = 44100;

// Interleaved float frames of `channels` channels.
struct Pcm {
    int channels = 1;
    int rate = kRate;
    std::vector<float> samples;
    int64_t frames() const { return static_cast<int64_t>(samples.size()) / channels; }
};

Pcm constant(int64_t frames, float value, int channels = 1, int rate = kRate);
Pcm stereoConstant(int64_t frames, float left, float right, int rate = kRate);
// sample i = (i % period) / period: every frame tells where it came from.
Pcm ramp(int64_t frames, int64_t period, int rate = kRate);
Pcm sine(int64_t frames, float hz, float amplitude, int rate = kRate);

// libsndfile major|sub format, e.g. SF_FORMAT_WAV | SF_FORMAT_FLOAT.
// Returns the encoded bytes (empty when the format cannot be written here).
std::string encode(const Pcm& pcm, int format);
bool canEncode(int format, int channels = 1);

// A WAV-file output that mixes only when asked, installed for every
// System::init while it lives.
class Listener {
public:
    explicit Listener(std::string path);
    ~Listener();
    // Mixes `frames` more and returns them (interleaved stereo).
    std::vector<float> listen(int64_t frames);
    // Mixes without reading back.
    void advance(int64_t frames);
    int64_t framesMixed() const;

private:
    std::string path_;
    // Kept here, lent to each system that opens it, so it outlives closes.
    fmodex::WavFileOutput output_;
};

// Frames whose left or right sample is above `threshold` in magnitude.
int64_t soundingFrames(const std::vector<float>& stereo, float threshold = 1e-6f);
float peak(const std::vector<float>& stereo, int side);  // side 0 left, 1 right
float meanSquare(const std::vector<float>& stereo, int side);

}  // namespace audio_test
