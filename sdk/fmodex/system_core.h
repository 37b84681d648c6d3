#pragma once
// The inside of a system: its sounds, channel groups and voices, the lock
// that the API calls and the mixing thread share, and the open output.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "decoder.h"
#include "fmodex/fmod.hpp"
#include "fmodex/output.h"

namespace fmodex {

class SystemCore;

void countUpdate();  // one successful System::update

class SoundData final : public FMOD::Sound {
public:
    SystemCore* owner = nullptr;
    bool stream = false;
    bool loopByDefault = false;
    int channels = 1;         // 1 or 2: what the mixer reads
    int sourceChannels = 1;   // as stored in the file
    int sampleRate = 44100;
    float defaultFrequency = 44100.0f;
    uint64_t lengthFrames = 0;

    // Sample: the whole sound decoded once, plus one copy of the last frame
    // so that interpolation never reads past the end.
    std::vector<float> pcm;

    // Stream: the decoder over the caller's (or our own) bytes, and a window
    // of decoded frames around the play position.
    std::vector<unsigned char> ownBytes;  // only when opened from a file name
    std::unique_ptr<MemoryDecoder> decoder;
    std::vector<float> window;
    uint64_t windowStart = 0;
    uint64_t windowCount = 0;   // frames decoded into the window
    uint64_t windowUsable = 0;  // frames whose next frame is in the window too
    uint64_t decoderFrame = 0;  // the decoder's read position
    int playingSlot = -1;       // a stream plays on one channel at a time

    // Makes frames [frame, frame + 1] readable from the window; false at the
    // end of the data.
    bool fillWindow(uint64_t frame);
};

class GroupData final : public FMOD::ChannelGroup {
public:
    SystemCore* owner = nullptr;
    GroupData* parent = nullptr;
    std::string name;
    float volume = 1.0f;
    bool paused = false;

    bool isWithin(const GroupData* ancestor) const {
        for (const GroupData* g = this; g; g = g->parent)
            if (g == ancestor) return true;
        return false;
    }
    bool pausedInTree() const {
        for (const GroupData* g = this; g; g = g->parent)
            if (g->paused) return true;
        return false;
    }
    float gain() const {
        float v = 1.0f;
        for (const GroupData* g = this; g; g = g->parent) v *= g->volume;
        return v;
    }
};

struct Voice {
    bool active = false;
    uint16_t generation = 0;
    uint64_t startSerial = 0;  // the oldest voice is taken when all are busy
    SoundData* sound = nullptr;
    GroupData* group = nullptr;
    uint64_t position = 0;     // source frames, 32.32 fixed point
    float frequency = 44100.0f;
    float volume = 1.0f;
    float pan = 0.0f;
    bool paused = false;
    bool loop = false;
};

// Channel handles: generation (16 bits) | system id (4 bits) | slot + 1 (12 bits).
constexpr int kMaxChannels = 4095;
constexpr int kMaxSystems = 15;

class SystemCore {
public:
    explicit SystemCore(FMOD::System* api) : api(api) {}
    ~SystemCore();

    FMOD::System* api;
    int id = 0;
    std::mutex mutex;
    bool initialized = false;
    std::unique_ptr<Output> output;
    OutputFormat format;
    std::vector<Voice> voices;
    std::unique_ptr<GroupData> master;
    std::vector<std::unique_ptr<GroupData>> groups;
    std::set<SoundData*> sounds;
    uint64_t serial = 0;
    uint16_t nextGeneration = 0;

    FMOD_RESULT init(int maxChannels);
    void close();
    // Called by the output; takes the lock.
    void mix(float* out, int frames);
    FMOD_RESULT play(FMOD_CHANNELINDEX index, SoundData* sound, bool paused, FMOD::Channel** channel);

    // Caller holds the lock.
    void stopVoice(int slot);
    FMOD::Channel* handleOf(int slot) const;

private:
    void mixVoice(Voice& v, float* out, int frames);
};

// Finds the live voice a channel handle names and locks its system; null
// (and no lock) when the handle is stale or malformed.
struct VoiceRef {
    std::unique_lock<std::mutex> lock;
    SystemCore* core = nullptr;
    Voice* voice = nullptr;
    int slot = -1;
    explicit operator bool() const { return voice != nullptr; }
};
VoiceRef lookUpChannel(const FMOD::Channel* handle);

// The registry of live systems, so handles can find theirs.
int registerSystem(SystemCore* core);
void unregisterSystem(SystemCore* core);

}  // namespace fmodex
