#pragma once
// Where the mixed sound goes. The system opens one output at init and hands
// it a mix function; the output calls it for each block it needs, from its
// own thread (the device's callback, a pacing thread) or, for manually paced
// outputs, on the thread that asks for more. Backends sit beside this
// interface: a null output that only keeps time and a WAV-file output that
// writes exactly what was mixed; the host registers the sound device's
// output (the desktop library: SDL2's audio).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace fmodex {

struct OutputFormat {
    int sampleRate = 44100;
    int channels = 2;        // the mixer always produces interleaved stereo
    int blockFrames = 512;   // frames per mix call
};

// Fills `frames` interleaved stereo float frames.
using MixFunction = std::function<void(float* out, int frames)>;

class Output {
public:
    virtual ~Output() = default;
    virtual const char* name() const = 0;
    // Starts pulling blocks through `mix`. False when the backend cannot
    // start (no device); *actual then is untouched.
    virtual bool open(const OutputFormat& wanted, MixFunction mix, OutputFormat* actual) = 0;
    // No mix call is running or made once this returns.
    virtual void close() = 0;
};

using OutputFactory = std::function<std::unique_ptr<Output>()>;

// The output every later System::init opens. Without one (or after
// resetting it with an empty function): the sound device, and the null
// output in real time when there is no device or it does not open.
void setOutputFactory(OutputFactory factory);
std::unique_ptr<Output> makeConfiguredOutput();

// The sound device's output, registered by the host's platform layer
// (none registered: no device).
void setDeviceOutputFactory(OutputFactory factory);

// Successful System::update calls in this process, for hosts that check
// their frame loop drives the system.
uint64_t updateCount();

// Desktop library only: the sound device through SDL2's audio subsystem.
std::unique_ptr<Output> createSdlOutput();

enum class Pacing {
    RealTime,  // a thread mixes block after block at the output's sample rate
    Manual     // nothing is mixed until advance() asks for it
};

// An output without a device that keeps the clock itself, so play state
// and positions advance as they would with a device.
class ClockedOutput : public Output {
public:
    explicit ClockedOutput(Pacing pacing) : pacing_(pacing) {}
    ~ClockedOutput() override;
    bool open(const OutputFormat& wanted, MixFunction mix, OutputFormat* actual) override;
    void close() override;

    // Manual pacing: mixes `frames` now, on the calling thread, in blocks.
    // Does nothing when the output is not open or paces itself.
    void advance(int64_t frames);
    // Frames mixed since open.
    int64_t framesMixed() const { return framesMixed_.load(); }
    const OutputFormat& format() const { return format_; }

protected:
    virtual bool begin(const OutputFormat& format) { return true; }
    virtual void consume(const float* frames, int count) {}
    virtual void end() {}

private:
    void mixBlock(int frames);
    void run();

    Pacing pacing_;
    OutputFormat format_;
    MixFunction mix_;
    std::unique_ptr<float[]> block_;
    std::atomic<int64_t> framesMixed_{0};
    bool open_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// Mixes and throws the sound away.
class NullOutput : public ClockedOutput {
public:
    explicit NullOutput(Pacing pacing = Pacing::RealTime) : ClockedOutput(pacing) {}
    const char* name() const override { return "null"; }
};

// Writes the mix as a 32-bit float stereo WAV file. The header is kept up to
// date after every block, so the file can be read while it is written.
class WavFileOutput : public ClockedOutput {
public:
    WavFileOutput(std::string path, Pacing pacing) : ClockedOutput(pacing), path_(std::move(path)) {}
    ~WavFileOutput() override;
    const char* name() const override { return "wav"; }
    const std::string& path() const { return path_; }

protected:
    bool begin(const OutputFormat& format) override;
    void consume(const float* frames, int count) override;
    void end() override;

private:
    std::string path_;
    void* file_ = nullptr;  // SNDFILE
};

}  // namespace fmodex
