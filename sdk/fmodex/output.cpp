// Choosing the output, and the outputs that keep their own clock.
#include <chrono>

#include "fmodex/output.h"

namespace fmodex {
namespace {

// Guards both factories below, which may be replaced from any thread while another one opens an
// output.
std::mutex factoryMutex;
OutputFactory configuredFactory;
OutputFactory deviceFactory;

}  // namespace

void setOutputFactory(OutputFactory factory) {
    std::lock_guard<std::mutex> lock(factoryMutex);
    configuredFactory = std::move(factory);
}

void setDeviceOutputFactory(OutputFactory factory) {
    std::lock_guard<std::mutex> lock(factoryMutex);
    deviceFactory = std::move(factory);
}

// The device when there is one; otherwise the null output keeps the clock,
// so a game without sound still sees sounds start, advance and end.
namespace {
// Picks its backend in open, not when constructed, so a device factory registered in between still
// counts.
class DeviceOrNullOutput : public Output {
public:
    const char* name() const override { return active_ ? active_->name() : "device-or-null"; }
    bool open(const OutputFormat& wanted, MixFunction mix, OutputFormat* actual) override {
        OutputFactory device;
        {
            std::lock_guard<std::mutex> lock(factoryMutex);
            // Copied so that the device factory runs without the lock held.
            device = deviceFactory;
        }
        if (device) active_ = device();
        // The mix function is passed by copy because the null output still needs it if the device
        // fails to open.
        if (active_ && active_->open(wanted, mix, actual)) return true;
        active_ = std::make_unique<NullOutput>(Pacing::RealTime);
        return active_->open(wanted, std::move(mix), actual);
    }
    void close() override {
        if (active_) active_->close();
        active_.reset();
    }

private:
    std::unique_ptr<Output> active_;
};
}  // namespace

std::unique_ptr<Output> makeConfiguredOutput() {
    {
        std::lock_guard<std::mutex> lock(factoryMutex);
        // The configured factory runs with factoryMutex held, so it must not call either setter
        // itself. An empty result is returned as it is, without falling back to the device.
        if (configuredFactory) return configuredFactory();
    }
    return std::make_unique<DeviceOrNullOutput>();
}

// By now the derived part is gone, so end() reaches only the empty base version. A subclass with
// its own consume or end has to call close in its own destructor.
ClockedOutput::~ClockedOutput() { close(); }

bool ClockedOutput::open(const OutputFormat& wanted, MixFunction mix, OutputFormat* actual) {
    if (open_ || !mix || wanted.sampleRate <= 0 || wanted.blockFrames <= 0) return false;
    format_ = wanted;
    format_.channels = 2;
    // Runs before any other state is set up, so a refusal leaves the output closed and open can be
    // tried again.
    if (!begin(format_)) return false;
    mix_ = std::move(mix);
    block_.reset(new float[static_cast<size_t>(format_.blockFrames) * 2]);
    framesMixed_ = 0;
    open_ = true;
    stopping_ = false;
    // Started last, because run reads the format, block, mix function and stop flag set above.
    if (pacing_ == Pacing::RealTime) thread_ = std::thread([this] { run(); });
    if (actual) *actual = format_;
    return true;
}

void ClockedOutput::close() {
    if (!open_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that run cannot miss it between testing the flag and going to
        // sleep.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    open_ = false;
    mix_ = nullptr;
    // Comes after the join, so no consume call from the pacing thread can overlap it or follow it.
    end();
}

void ClockedOutput::mixBlock(int frames) {
    mix_(block_.get(), frames);
    consume(block_.get(), frames);
    framesMixed_ += frames;
}

void ClockedOutput::advance(int64_t frames) {
    if (!open_ || pacing_ != Pacing::Manual) return;
    while (frames > 0) {
        // The block buffer holds blockFrames at most, so larger requests are split: 1200 frames
        // with blocks of 512 are mixed as 512, 512 and 176.
        const int n = static_cast<int>(std::min<int64_t>(frames, format_.blockFrames));
        mixBlock(n);
        frames -= n;
    }
}

void ClockedOutput::run() {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    // The time one block lasts: 512 frames at 44100 Hz give 11609 microseconds. The loop wakes
    // twice per period, so a block is started at most about half a period late.
    const auto period = std::chrono::microseconds(int64_t(format_.blockFrames) * 1000000 / format_.sampleRate);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // Mix what the clock says is due, counted from the start so no drift builds up.
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start).count();
        // Only whole blocks that are already due get mixed. After 20000 microseconds at 44100 Hz,
        // 882 frames are due, so one block of 512 is mixed and the second waits until 1024 are
        // due.
        const int64_t due = elapsed * format_.sampleRate / 1000000;
        // Released while mixing so that close can set the stop flag meanwhile; the flag is seen
        // once the due blocks are done.
        lock.unlock();
        while (framesMixed_ + format_.blockFrames <= due) mixBlock(format_.blockFrames);
        lock.lock();
        wake_.wait_for(lock, period / 2, [this] { return stopping_; });
    }
}

}  // namespace fmodex
