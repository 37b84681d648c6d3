// The system: creation, init and close, the registry that channel handles
// are resolved through, and starting plays.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "system_core.h"

namespace fmodex {

namespace {
// Shared by all systems in the process, and atomic because each system updates under its own
// mutex.
std::atomic<uint64_t> gUpdates{0};
}  // namespace

void countUpdate() { ++gUpdates; }
uint64_t updateCount() { return gUpdates.load(); }

namespace {

std::mutex registryMutex;
// Entry 0 stays unused, so id 0 can mean "not registered" both here and inside a channel handle.
SystemCore* registry[kMaxSystems + 1] = {};

}  // namespace

// Takes the lowest free id, which a later system can use again after unregisterSystem. Returns 0
// when all are taken.
int registerSystem(SystemCore* core) {
    std::lock_guard<std::mutex> lock(registryMutex);
    for (int id = 1; id <= kMaxSystems; ++id) {
        if (!registry[id]) {
            registry[id] = core;
            return id;
        }
    }
    return 0;
}

void unregisterSystem(SystemCore* core) {
    // Locked before the core's mutex, in the same order as lookUpChannel, so the two cannot
    // deadlock.
    std::lock_guard<std::mutex> lock(registryMutex);
    if (core->id > 0 && registry[core->id] == core) registry[core->id] = nullptr;
    // Wait for calls that resolved a handle before the entry went away.
    std::lock_guard<std::mutex> wait(core->mutex);
}

// Unpacks the bits that handleOf packed and checks them against the live voice. On success the
// result carries the core's lock, so the voice cannot end or be reused while the caller works with
// it. Any mismatch gives an empty result, and the handle is never dereferenced.
VoiceRef lookUpChannel(const FMOD::Channel* handle) {
    VoiceRef ref;
    const auto bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
    const int slot = static_cast<int>(bits & 0xFFFu) - 1;
    const int id = static_cast<int>((bits >> 12) & 0xFu);
    const auto generation = static_cast<uint16_t>(bits >> 16);
    if (slot < 0 || id == 0) return ref;
    std::lock_guard<std::mutex> lock(registryMutex);
    SystemCore* core = registry[id];
    if (!core) return ref;
    std::unique_lock<std::mutex> coreLock(core->mutex);
    if (slot >= static_cast<int>(core->voices.size())) return ref;
    Voice& v = core->voices[static_cast<size_t>(slot)];
    // The generation tells apart plays that used the same slot: a handle from an earlier play
    // fails here even though the slot is active again.
    if (!v.active || v.generation != generation) return ref;
    ref.lock = std::move(coreLock);
    ref.core = core;
    ref.voice = &v;
    ref.slot = slot;
    return ref;
}

// Packs slot + 1 into the low 12 bits, the system id into the next 4 and the generation into the
// upper 16. Slot 4 of system 1 in generation 3 becomes 0x31005. Adding 1 to the slot keeps a valid
// handle from being null.
FMOD::Channel* SystemCore::handleOf(int slot) const {
    const Voice& v = voices[static_cast<size_t>(slot)];
    const uint32_t bits = (static_cast<uint32_t>(v.generation) << 16) | (static_cast<uint32_t>(id) << 12) |
                          static_cast<uint32_t>(slot + 1);
    return reinterpret_cast<FMOD::Channel*>(static_cast<uintptr_t>(bits));
}

SystemCore::~SystemCore() {
    // Frees the sounds still registered with the system when it goes away.
    for (SoundData* s : sounds) delete s;
}

FMOD_RESULT SystemCore::init(int maxChannels) {
    if (maxChannels < 1 || maxChannels > kMaxChannels) return FMOD_ERR_INVALID_PARAM;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (initialized) return FMOD_ERR_INITIALIZED;
        voices.assign(static_cast<size_t>(maxChannels), Voice{});
    }
    // Opened without the lock, because the output may call mix at once and mix takes the same
    // mutex. Until initialized is set, play refuses, so such early blocks are silent. If opening
    // fails, init can simply be called again.
    std::unique_ptr<Output> out = makeConfiguredOutput();
    OutputFormat actual;
    if (!out || !out->open(OutputFormat{}, [this](float* buf, int frames) { mix(buf, frames); }, &actual))
        return FMOD_ERR_OUTPUT_INIT;
    std::lock_guard<std::mutex> lock(mutex);
    output = std::move(out);
    format = actual;
    initialized = true;
    return FMOD_OK;
}

void SystemCore::close() {
    std::unique_ptr<Output> out;
    {
        std::lock_guard<std::mutex> lock(mutex);
        out = std::move(output);
    }
    // Close outside the lock: the output's thread may be waiting for it.
    if (out) out->close();
    std::lock_guard<std::mutex> lock(mutex);
    // No mix call can run any more, so this ends every remaining play and makes its handles stale.
    // Closing twice is harmless: the output is then null and the voices are idle.
    for (size_t i = 0; i < voices.size(); ++i) stopVoice(static_cast<int>(i));
    initialized = false;
}

// Expects the caller to hold the core's mutex; play, close and the mixer, when a sound ends, all
// call it that way. Stopping an idle slot does nothing.
void SystemCore::stopVoice(int slot) {
    Voice& v = voices[static_cast<size_t>(slot)];
    if (!v.active) return;
    // Cleared only if the sound still names this slot, so that a stream's record of another slot
    // is kept.
    if (v.sound && v.sound->playingSlot == slot) v.sound->playingSlot = -1;
    v.active = false;
    v.sound = nullptr;
    v.group = nullptr;
}

// Chooses a slot, ends whatever played there and starts the sound with fresh settings in the
// master group. The lock is held throughout, so the mixer sees either the old play or the complete
// new one.
FMOD_RESULT SystemCore::play(FMOD_CHANNELINDEX index, SoundData* sound, bool paused, FMOD::Channel** channel) {
    if (!sound || !channel) return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> lock(mutex);
    if (!initialized) return FMOD_ERR_UNINITIALIZED;
    if (sound->owner != this || !sounds.count(sound)) return FMOD_ERR_INVALID_PARAM;
    const int count = static_cast<int>(voices.size());
    int slot = -1;
    if (index == FMOD_CHANNEL_FREE) {
        // A stream has one decoder, so its new play takes over its old channel.
        if (sound->stream && sound->playingSlot >= 0) slot = sound->playingSlot;
        for (int i = 0; slot < 0 && i < count; ++i)
            if (!voices[static_cast<size_t>(i)].active) slot = i;
        // Every voice is busy, so the one started first, with the lowest serial, is taken. Paused
        // voices count as busy and can be taken too.
        if (slot < 0) {
            slot = 0;
            for (int i = 1; i < count; ++i)
                if (voices[static_cast<size_t>(i)].startSerial < voices[static_cast<size_t>(slot)].startSerial) slot = i;
        }
    } else if (index >= 0 && index < count) {
        slot = index;
    } else {
        return FMOD_ERR_INVALID_PARAM;
    }
    stopVoice(slot);
    // Needed when a stream is asked to play on a given index other than its current one: moving
    // from slot 2 to slot 5 stops both, as two voices cannot share one decoder.
    if (sound->stream && sound->playingSlot >= 0) stopVoice(sound->playingSlot);

    Voice& v = voices[static_cast<size_t>(slot)];
    // Skips 0 when the counter wraps, so no play is given generation 0.
    if (++nextGeneration == 0) nextGeneration = 1;
    // Resets position, volume and pan, so nothing carries over from the slot's previous play.
    v = Voice{};
    v.active = true;
    v.generation = nextGeneration;
    v.startSerial = ++serial;
    v.sound = sound;
    v.group = master.get();
    v.frequency = sound->defaultFrequency;
    v.paused = paused;
    v.loop = sound->loopByDefault;
    if (sound->stream) sound->playingSlot = slot;
    *channel = handleOf(slot);
    return FMOD_OK;
}

// Called by the output for each block. Voices add into the buffer, so it has to be zeroed first.
// Paused voices are skipped entirely, which leaves their position where it was.
void SystemCore::mix(float* out, int frames) {
    std::fill(out, out + frames * 2, 0.0f);
    std::lock_guard<std::mutex> lock(mutex);
    for (Voice& v : voices)
        if (v.active && !v.paused && !(v.group && v.group->pausedInTree())) mixVoice(v, out, frames);
    // Limits the sum, not the single voices: two samples of 0.7 add up to 1.4 and leave as 1.0.
    for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace fmodex

FMOD_RESULT FMOD_System_Create(FMOD::System** system) {
    if (!system) return FMOD_ERR_INVALID_PARAM;
    *system = nullptr;
    // The caller's pointer stays null until everything below has succeeded.
    auto* s = new FMOD::System();
    fmodex::SystemCore* core = s->core_;
    core->id = fmodex::registerSystem(core);
    if (core->id == 0) {
        delete s;
        return FMOD_ERR_MEMORY;
    }
    // Made here and not in init, so groups can be fetched and created before the output is open.
    core->master.reset(new fmodex::GroupData());
    core->master->owner = core;
    core->master->name = "master";
    *system = s;
    return FMOD_OK;
}

namespace FMOD {

System::System() : core_(new fmodex::SystemCore(this)) {}

System::~System() { delete core_; }

FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*) { return core_->init(maxchannels); }

FMOD_RESULT System::close() {
    core_->close();
    return FMOD_OK;
}

// The order matters: close ends the mixing thread's calls into the core, unregistering then stops
// handles from reaching it, and only after that is it freed. The pointer is invalid once this
// returns.
FMOD_RESULT System::release() {
    core_->close();
    fmodex::unregisterSystem(core_);
    delete this;
    return FMOD_OK;
}

// Mixes nothing, as the output pulls its blocks itself; it only counts the call, and only on an
// initialised system.
FMOD_RESULT System::update() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (!core_->initialized) return FMOD_ERR_UNINITIALIZED;
    fmodex::countUpdate();
    return FMOD_OK;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel) {
    return core_->play(channelid, static_cast<fmodex::SoundData*>(sound), paused, channel);
}

FMOD_RESULT System::getChannelsPlaying(int* channels) {
    if (!channels) return FMOD_ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> lock(core_->mutex);
    int playing = 0;
    for (const fmodex::Voice& v : core_->voices) playing += v.active ? 1 : 0;
    *channels = playing;
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup) {
    if (!channelgroup) return FMOD_ERR_INVALID_PARAM;
    *channelgroup = core_->master.get();
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup) {
    if (!channelgroup) return FMOD_ERR_INVALID_PARAM;
    auto g = std::make_unique<fmodex::GroupData>();
    g->owner = core_;
    // New groups hang directly under the master group, so its volume and pause apply to them as
    // well.
    g->parent = core_->master.get();
    g->name = name ? name : "";
    std::lock_guard<std::mutex> lock(core_->mutex);
    *channelgroup = g.get();
    // Groups live as long as the system, so handles kept across a close
    // and a new init stay valid.
    core_->groups.push_back(std::move(g));
    return FMOD_OK;
}

}  // namespace FMOD
