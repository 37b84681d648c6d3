/*
 * Generates test signals as float samples, encodes them in memory through libsndfile, and measures
 * what an audio system mixes from them. A Listener installs an output factory, and each system
 * opened through it writes to the one WAV output that the Listener owns. Mixing advances only on
 * request, so listen() can note the current frame, mix more and read just those frames back from
 * the file. A Listener must outlive the systems that use its output.
 */
#include "AudioTestSupport.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace audio_test {

Pcm constant(int64_t frames, float value, int channels, int rate) {
    Pcm p;
    p.channels = channels;
    p.rate = rate;
    p.samples.assign(static_cast<size_t>(frames * channels), value);
    return p;
}

// Starts from silence with two channels and fills the pairs: frame i has its left sample at 2 * i
// and its right one directly after.
Pcm stereoConstant(int64_t frames, float left, float right, int rate) {
    Pcm p = constant(frames, 0.0f, 2, rate);
    for (int64_t i = 0; i < frames; ++i) {
        p.samples[static_cast<size_t>(2 * i)] = left;
        p.samples[static_cast<size_t>(2 * i + 1)] = right;
    }
    return p;
}

// With a period of 10000, frame 3000 has the value 0.3 and frame 10000 starts again at 0. Values
// stay below 1, and period must not be zero.
Pcm ramp(int64_t frames, int64_t period, int rate) {
    Pcm p = constant(frames, 0.0f, 1, rate);
    for (int64_t i = 0; i < frames; ++i)
        p.samples[static_cast<size_t>(i)] = static_cast<float>(i % period) / static_cast<float>(period);
    return p;
}

Pcm sine(int64_t frames, float hz, float amplitude, int rate) {
    Pcm p = constant(frames, 0.0f, 1, rate);
    for (int64_t i = 0; i < frames; ++i)
        p.samples[static_cast<size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return p;
}

namespace {
// An in-memory file for libsndfile's virtual I/O; the callbacks below get it as their user pointer
// and share its offset.
struct Sink {
    std::string bytes;
    sf_count_t offset = 0;
};
sf_count_t sinkLength(void* u) { return static_cast<sf_count_t>(static_cast<Sink*>(u)->bytes.size()); }
sf_count_t sinkSeek(sf_count_t off, int whence, void* u) {
    auto* s = static_cast<Sink*>(u);
    sf_count_t base = whence == SEEK_CUR ? s->offset : whence == SEEK_END ? sinkLength(u) : 0;
    s->offset = base + off;
    return s->offset;
}
sf_count_t sinkRead(void* ptr, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    // The offset may lie past the end after a seek; the clamp then gives a read of 0 bytes instead
    // of a negative count.
    sf_count_t avail = std::max<sf_count_t>(0, sinkLength(u) - s->offset);
    n = std::min(n, avail);
    std::memcpy(ptr, s->bytes.data() + s->offset, static_cast<size_t>(n));
    s->offset += n;
    return n;
}
sf_count_t sinkWrite(const void* ptr, sf_count_t n, void* u) {
    auto* s = static_cast<Sink*>(u);
    // Grows only when the write passes the end. A header rewritten at offset 0 thus replaces bytes
    // in place and leaves the length alone.
    if (s->offset + n > sinkLength(u)) s->bytes.resize(static_cast<size_t>(s->offset + n));
    std::memcpy(&s->bytes[static_cast<size_t>(s->offset)], ptr, static_cast<size_t>(n));
    s->offset += n;
    return n;
}
sf_count_t sinkTell(void* u) { return static_cast<Sink*>(u)->offset; }
}  // namespace

bool canEncode(int format, int channels) {
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    info.samplerate = kRate;
    info.channels = channels;
    info.format = format;
    return sf_format_check(&info) == SF_TRUE;
}

std::string encode(const Pcm& pcm, int format) {
    SF_VIRTUAL_IO io = {sinkLength, sinkSeek, sinkRead, sinkWrite, sinkTell};
    Sink sink;
    SF_INFO info;
    // libsndfile expects the fields that are not set here to be zero.
    std::memset(&info, 0, sizeof info);
    info.samplerate = pcm.rate;
    info.channels = pcm.channels;
    info.format = format;
    SNDFILE* f = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!f) return std::string();
    sf_writef_float(f, pcm.samples.data(), pcm.frames());
    // Closing completes the header and flushes buffered data, so the bytes may be taken only
    // afterwards. sink has to stay alive until then.
    sf_close(f);
    return sink.bytes;
}

namespace {
// Hands the system an output that it may close and destroy, while the
// WAV writer itself stays with the listener.
class LentOutput : public fmodex::Output {
public:
    explicit LentOutput(fmodex::Output& inner) : inner_(inner) {}
    // Runs even after an explicit close(), so the inner output must accept being closed twice.
    ~LentOutput() override { inner_.close(); }
    const char* name() const override { return inner_.name(); }
    bool open(const fmodex::OutputFormat& wanted, fmodex::MixFunction mix, fmodex::OutputFormat* actual) override {
        return inner_.open(wanted, std::move(mix), actual);
    }
    void close() override { inner_.close(); }

private:
    fmodex::Output& inner_;
};
}  // namespace

// path_ is declared before output_, so it is copied before the parameter is moved from. Each
// system gets a fresh LentOutput on the same output_.
Listener::Listener(std::string path) : path_(path), output_(std::move(path), fmodex::Pacing::Manual) {
    fmodex::setOutputFactory([this] { return std::make_unique<LentOutput>(output_); });
}

// Later systems no longer get this output, but one that is still open keeps its reference, so it
// must be closed first.
Listener::~Listener() { fmodex::setOutputFactory(nullptr); }

void Listener::advance(int64_t frames) { output_.advance(frames); }

int64_t Listener::framesMixed() const { return output_.framesMixed(); }

std::vector<float> Listener::listen(int64_t frames) {
    const int64_t from = framesMixed();
    advance(frames);
    std::vector<float> out;
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* f = sf_open(path_.c_str(), SFM_READ, &info);
    if (!f) return out;
    // If the seek misses the start frame, the result stays empty rather than holding samples from
    // elsewhere.
    if (sf_seek(f, from, SEEK_SET) == from) {
        out.resize(static_cast<size_t>(frames * 2));
        // Cuts the result to the frames really read, two samples for each; a short file gives a
        // shorter vector.
        out.resize(static_cast<size_t>(sf_readf_float(f, out.data(), frames) * 2));
    }
    sf_close(f);
    return out;
}

int64_t soundingFrames(const std::vector<float>& s, float threshold) {
    int64_t n = 0;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (std::fabs(s[i]) > threshold || std::fabs(s[i + 1]) > threshold) ++n;
    return n;
}

float peak(const std::vector<float>& s, int side) {
    float p = 0;
    for (size_t i = static_cast<size_t>(side); i < s.size(); i += 2) p = std::max(p, std::fabs(s[i]));
    return p;
}

// Sums in double so that long recordings lose little precision; a recording without samples gives
// 0 instead of dividing by zero.
float meanSquare(const std::vector<float>& s, int side) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = static_cast<size_t>(side); i < s.size(); i += 2, ++n) sum += double(s[i]) * s[i];
    return n ? static_cast<float>(sum / n) : 0.0f;
}

}  // namespace audio_test
