// Synthesises the demo game's sounds, so that the repository carries no
// binary audio: a looping background tune (Ogg Vorbis) and a short hit
// effect (WAV). Usage: varn-demo-sound [--force] OUT_DIR
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../ToolCommon.h"
#include "OutputFiles.h"

namespace {

// Renders both sounds as interleaved stereo floats, encodes them in memory with libsndfile and
// passes the bytes to an output set. The tune and hit functions start from a silent buffer and mix
// notes into it; encodeSound then connects the library's file callbacks to a growing byte buffer.
// Output names are checked before any synthesis, and writing starts only when both encodings have
// succeeded.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A soft plucked note: a sine with a few harmonics under a decaying envelope.
void addNote(std::vector<float>& stereo, double start, double length, double hz, double gain, double pan) {
    // Counted in stereo frames, two floats each: 0.5 s is frame 11025, whose left sample is float
    // 22050.
    size_t first = static_cast<size_t>(start * kRate);
    size_t count = static_cast<size_t>(length * kRate);
    // Testing the right sample's index covers the left one too. A note running past the buffer is
    // cut off there.
    for (size_t i = 0; i < count && (first + i) * 2 + 1 < stereo.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The level rises from 0 to full over the first 5 ms, which avoids a click, and decays to
        // about 5% by the end of the note.
        double envelope = std::exp(-3.0 * t / length) * std::min(1.0, t * 200);
        double v = std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t) + 0.1 * std::sin(6 * kPi * hz * t);
        v *= gain * envelope;
        // Adding rather than assigning lets overlapping notes mix. A pan of 0 is fully left, 1
        // fully right, 0.5 half to each.
        stereo[(first + i) * 2] += static_cast<float>(v * (1 - pan));
        stereo[(first + i) * 2 + 1] += static_cast<float>(v * pan);
    }
}

// The sound library writes into memory (its virtual file), so that the
// bytes go out through the tools' output rules.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }
// A seek before the start returns -1 and leaves the position alone. One past the end is allowed:
// reads there give 0 bytes, and a write fills the gap with zeros.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? sf_count_t(m->bytes.size()) : 0;
    if (base + offset < 0) return -1;
    m->at = base + offset;
    return m->at;
}
sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    const sf_count_t size = sf_count_t(m->bytes.size());
    const sf_count_t n = m->at >= size ? 0 : std::min(count, size - m->at);
    if (n > 0) std::memcpy(out, m->bytes.data() + m->at, size_t(n));
    m->at += n;
    return n;
}
sf_count_t memoryWrite(const void* in, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    // Grows only when the write passes the end, so going back to overwrite a header keeps the data
    // after it.
    if (size_t(m->at + count) > m->bytes.size()) m->bytes.resize(size_t(m->at + count));
    std::memcpy(m->bytes.data() + m->at, in, size_t(count));
    m->at += count;
    return count;
}
sf_count_t memoryTell(void* user) { return static_cast<MemoryFile*>(user)->at; }

bool encodeSound(int format, const std::vector<float>& stereo, std::vector<unsigned char>* out) {
    SF_VIRTUAL_IO io = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile file;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = format;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!f) return false;
    sf_count_t frames = static_cast<sf_count_t>(stereo.size() / 2);
    bool ok = sf_writef_float(f, stereo.data(), frames) == frames;
    // The close comes first in the expression so that it runs even after a short write. It can
    // still write through the callbacks, so the bytes are taken only afterwards.
    ok = (sf_close(f) == 0) && ok;
    out->swap(file.bytes);
    return ok;
}

std::vector<float> tune() {
    // Four bars of a I-vi-IV-V progression, two seconds a bar.
    const double roots[] = {261.63, 220.00, 174.61, 196.00};
    // 8 s at 22050 Hz are 176400 frames, or 352800 floats.
    std::vector<float> stereo(static_cast<size_t>(8.0 * kRate) * 2, 0.0f);
    for (int bar = 0; bar < 4; ++bar) {
        double r = roots[bar];
        for (int beat = 0; beat < 4; ++beat) {
            double t = bar * 2.0 + beat * 0.5;
            // An octave below the root, and longer than the 0.5 s beat, so each bass note rings
            // into the next.
            addNote(stereo, t, 0.9, r / 2, 0.18, 0.5);
            // Even beats play a major third above the root towards the right, odd beats a fifth
            // towards the left.
            addNote(stereo, t, 0.45, r * (beat % 2 ? 1.5 : 1.25), 0.10, beat % 2 ? 0.3 : 0.7);
        }
    }
    return stereo;
}

// Two notes start together; the higher one ends after 0.12 s, leaving the lower to fade alone.
std::vector<float> hit() {
    std::vector<float> stereo(static_cast<size_t>(0.25 * kRate) * 2, 0.0f);
    addNote(stereo, 0, 0.25, 880, 0.35, 0.5);
    addNote(stereo, 0, 0.12, 1320, 0.2, 0.5);
    return stereo;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "usage: varn-demo-sound [--force] OUT_DIR\n  synthesises the demo's music.ogg and hit.wav into OUT_DIR\n"
        "  (both or neither; existing files are kept unless --force)\n";
    if (varn_tools::answeredHelpOrVersion(argc, argv, "varn-demo-sound", usage)) return 0;
    bool force = false;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--force") == 0) force = true;
        else if (std::strcmp(argv[i], "--quiet") == 0) continue;  // nothing is printed on success
        else positional.push_back(argv[i]);
    }
    if (positional.size() != 1 || (!positional[0].empty() && positional[0][0] == '-')) {
        std::fputs(usage, stderr);
        return 2;
    }
    varn_output::OutputSet outputs(positional[0], force);
    outputs.add("music.ogg");
    outputs.add("hit.wav");
    std::string error;
    std::vector<unsigned char> music, effect;
    bool ok = outputs.check(&error);
    // Nothing is synthesised after a refused check, and its reason stays in error.
    if (ok && (!encodeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, tune(), &music) ||
               !encodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, hit(), &effect))) {
        // No sound handle is left open here, so the library is asked for its general error with a
        // null one.
        error = std::string("the sound library could not encode the sounds: ") + sf_strerror(nullptr);
        ok = false;
    }
    // Indices follow the add calls. The first failing step skips the rest, so error keeps its
    // reason.
    ok = ok && outputs.write(0, music.data(), music.size(), &error) &&
         outputs.write(1, effect.data(), effect.size(), &error) && outputs.commit(&error);
    if (!ok) std::fprintf(stderr, "varn-demo-sound: %s; nothing written\n", error.c_str());
    return ok ? 0 : 1;
}
