// Synthesises the demo game's sounds, so that the repository carries no
// binary audio: a looping background tune (Ogg Vorbis) and a short hit
// effect (WAV). Usage: varn-demo-sound OUT_DIR
#include <sndfile.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../ToolCommon.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A soft plucked note: a sine with a few harmonics under a decaying envelope.
void addNote(std::vector<float>& stereo, double start, double length, double hz, double gain, double pan) {
    // Start and length become whole frames, rounded down: a start of 0.5 s gives frame 11025.
    size_t first = static_cast<size_t>(start * kRate);
    size_t count = static_cast<size_t>(length * kRate);
    // The buffer is interleaved, so frame n owns samples 2n and 2n + 1. Testing the right-hand
    // index keeps both writes inside, and a note that rings past the end is cut: the last bass
    // note of tune() would run to 8.4 s in an 8 s buffer.
    for (size_t i = 0; i < count && (first + i) * 2 + 1 < stereo.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The second factor ramps from 0 to 1 over the first 5 ms (0.005 * 200 = 1), which avoids
        // a click at the start. The first falls to exp(-3), about 0.05, at the note's end,
        // whatever its length.
        double envelope = std::exp(-3.0 * t / length) * std::min(1.0, t * 200);
        double v = std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t) + 0.1 * std::sin(6 * kPi * hz * t);
        v *= gain * envelope;
        // Adding rather than assigning lets notes overlap. Pan 0 is left and 1 is right; 0.7 sends
        // 0.3 of the level left and 0.7 right.
        stereo[(first + i) * 2] += static_cast<float>(v * (1 - pan));
        stereo[(first + i) * 2 + 1] += static_cast<float>(v * pan);
    }
}

bool writeSound(const std::string& path, int format, const std::vector<float>& stereo) {
    std::string temp = path + ".tmp";
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open(temp.c_str(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "varn-demo-sound: cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    sf_count_t frames = static_cast<sf_count_t>(stereo.size() / 2);
    bool ok = sf_writef_float(f, stereo.data(), frames) == frames;
    // Closing comes first in the expression so that the file is closed even after a short write,
    // and before the rename below.
    ok = (sf_close(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved at once, because the remove below may change errno.
        const int reason = errno;
        std::remove(temp.c_str());
        std::fprintf(stderr, "varn-demo-sound: cannot write %s: %s\n", path.c_str(),
                     ok ? std::strerror(reason) : "the sound library could not write all of it");
        return false;
    }
    return true;
}

std::vector<float> tune() {
    // Four bars of a I-vi-IV-V progression, two seconds a bar.
    const double roots[] = {261.63, 220.00, 174.61, 196.00};
    std::vector<float> stereo(static_cast<size_t>(8.0 * kRate) * 2, 0.0f);
    for (int bar = 0; bar < 4; ++bar) {
        double r = roots[bar];
        for (int beat = 0; beat < 4; ++beat) {
            double t = bar * 2.0 + beat * 0.5;
            addNote(stereo, t, 0.9, r / 2, 0.18, 0.5);
            // Even beats play 5/4 of the root on the right, odd beats 3/2 on the left: in the
            // first bar about 327 Hz, then 392 Hz.
            addNote(stereo, t, 0.45, r * (beat % 2 ? 1.5 : 1.25), 0.10, beat % 2 ? 0.3 : 0.7);
        }
    }
    return stereo;
}

std::vector<float> hit() {
    std::vector<float> stereo(static_cast<size_t>(0.25 * kRate) * 2, 0.0f);
    addNote(stereo, 0, 0.25, 880, 0.35, 0.5);
    addNote(stereo, 0, 0.12, 1320, 0.2, 0.5);
    return stereo;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage = "usage: varn-demo-sound OUT_DIR\n  synthesises the demo's music.ogg and hit.wav into OUT_DIR\n";
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-demo-sound", usage)) return 0;
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string dir = argv[1];
    if (!dir.empty() && dir.back() != '/') dir += '/';
    bool ok = writeSound(dir + "music.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, tune());
    // The call stands before the && so that a failed tune does not keep the hit from being
    // written.
    ok = writeSound(dir + "hit.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, hit()) && ok;
    return ok ? 0 : 1;
}
