// Channel calls: each resolves its handle to a live voice first, so a
// handle whose play has ended answers FMOD_ERR_INVALID_HANDLE.
#include <cmath>

#include "system_core.h"

namespace FMOD {
namespace {

using fmodex::lookUpChannel;
using fmodex::VoiceRef;

// Frequencies beyond this many times the output rate are not useful and
// would only make the resampler skip through the data.
constexpr float kMaxFrequencyRatio = 256.0f;

}  // namespace

// Stopping ends the voice, so a second stop through the same handle answers
// FMOD_ERR_INVALID_HANDLE.
FMOD_RESULT Channel::stop() {
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    ref.core->stopVoice(ref.slot);
    return FMOD_OK;
}

FMOD_RESULT Channel::isPlaying(bool* isplaying) {
    if (!isplaying) return FMOD_ERR_INVALID_PARAM;
    VoiceRef ref = lookUpChannel(this);
    *isplaying = static_cast<bool>(ref);
    // For an ended play the caller gets both false in the output and the error code, so either can
    // be tested.
    return ref ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

FMOD_RESULT Channel::setPaused(bool paused) {
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    ref.voice->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPaused(bool* paused) {
    if (!paused) return FMOD_ERR_INVALID_PARAM;
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    *paused = ref.voice->paused;
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency) {
    if (!frequency) return FMOD_ERR_INVALID_PARAM;
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    *frequency = ref.voice->frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setFrequency(float frequency) {
    // Written as a negation so that NaN, which fails every comparison, is refused along with
    // negative values. Zero is allowed.
    if (!(frequency >= 0.0f) || std::isinf(frequency)) return FMOD_ERR_INVALID_PARAM;
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    // Too high a value is capped, not refused: at an output rate of 48000 the limit is 12,288,000.
    ref.voice->frequency = std::fmin(frequency, static_cast<float>(ref.core->format.sampleRate) * kMaxFrequencyRatio);
    return FMOD_OK;
}

FMOD_RESULT Channel::setVolume(float volume) {
    // NaN has to be caught before the clamp, because fmax would drop it and quietly give 0. Other
    // values are clamped: 1.5 becomes 1.
    if (std::isnan(volume)) return FMOD_ERR_INVALID_PARAM;
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    ref.voice->volume = std::fmin(std::fmax(volume, 0.0f), 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan) {
    // Here the clamp would turn NaN into -1, a pan fully to one side.
    if (std::isnan(pan)) return FMOD_ERR_INVALID_PARAM;
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    ref.voice->pan = std::fmin(std::fmax(pan, -1.0f), 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::setMode(FMOD_MODE mode) {
    // The two flags contradict each other. With neither of them set, the call succeeds and leaves
    // looping as it is.
    if ((mode & FMOD_LOOP_OFF) && (mode & FMOD_LOOP_NORMAL)) return FMOD_ERR_INVALID_PARAM;
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    if (mode & FMOD_LOOP_NORMAL) ref.voice->loop = true;
    if (mode & FMOD_LOOP_OFF) ref.voice->loop = false;
    return FMOD_OK;
}

FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup) {
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    auto* group = static_cast<fmodex::GroupData*>(channelgroup);
    // A group can only take voices of its own system. Null puts the voice back into the master
    // group, so it is never left without one.
    if (group && group->owner != ref.core) return FMOD_ERR_INVALID_PARAM;
    ref.voice->group = group ? group : ref.core->master.get();
    return FMOD_OK;
}

FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype) {
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    const fmodex::SoundData& s = *ref.voice->sound;
    uint64_t frame;
    switch (postype) {
        case FMOD_TIMEUNIT_PCM: frame = position; break;
        // Widened to 64 bits before multiplying, as 100000 ms at 44100 would already overflow 32.
        // 1500 ms gives frame 66150.
        case FMOD_TIMEUNIT_MS: frame = uint64_t(position) * uint64_t(s.sampleRate) / 1000; break;
        // Two bytes a sample in each source channel: in stereo a frame is 4 bytes, so byte 10
        // falls in frame 2.
        case FMOD_TIMEUNIT_PCMBYTES: frame = position / (uint64_t(s.sourceChannels) * 2); break;
        default: return FMOD_ERR_UNSUPPORTED;
    }
    // Valid frames run from 0 to lengthFrames - 1; an empty sound accepts just 0.
    if (frame >= s.lengthFrames && !(frame == 0 && s.lengthFrames == 0)) return FMOD_ERR_INVALID_POSITION;
    // The position is fixed point, with the frame in the upper 32 bits and the fraction between
    // frames below. Seeking clears the fraction.
    ref.voice->position = frame << 32;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype) {
    if (!position) return FMOD_ERR_INVALID_PARAM;
    VoiceRef ref = lookUpChannel(this);
    if (!ref) return FMOD_ERR_INVALID_HANDLE;
    const fmodex::SoundData& s = *ref.voice->sound;
    const uint64_t frame = ref.voice->position >> 32;
    switch (postype) {
        case FMOD_TIMEUNIT_PCM: *position = static_cast<unsigned>(frame); return FMOD_OK;
        // Rounds down, as setPosition does, so a value may not come back exactly: 1 ms at 44100 is
        // set as frame 44, which reads as 0 ms.
        case FMOD_TIMEUNIT_MS: *position = static_cast<unsigned>(frame * 1000 / uint64_t(s.sampleRate)); return FMOD_OK;
        case FMOD_TIMEUNIT_PCMBYTES: *position = static_cast<unsigned>(frame * uint64_t(s.sourceChannels) * 2); return FMOD_OK;
        default: return FMOD_ERR_UNSUPPORTED;
    }
}

FMOD_RESULT ChannelGroup::stop() {
    auto* g = static_cast<fmodex::GroupData*>(this);
    fmodex::SystemCore* core = g->owner;
    // No channel handle is looked up here, so the group calls take the system's mutex themselves.
    // stopVoice runs with it held and therefore must not lock it again.
    std::lock_guard<std::mutex> lock(core->mutex);
    for (size_t i = 0; i < core->voices.size(); ++i) {
        const fmodex::Voice& v = core->voices[i];
        // isWithin also accepts voices in groups nested below this one. Paused voices are stopped
        // too, since only `active` is tested.
        if (v.active && v.group && v.group->isWithin(g)) core->stopVoice(static_cast<int>(i));
    }
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setVolume(float volume) {
    if (std::isnan(volume)) return FMOD_ERR_INVALID_PARAM;
    auto* g = static_cast<fmodex::GroupData*>(this);
    std::lock_guard<std::mutex> lock(g->owner->mutex);
    // Kept on the group alone; the volumes of its voices are not changed, so they survive a change
    // here.
    g->volume = std::fmin(std::fmax(volume, 0.0f), 1.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setPaused(bool paused) {
    auto* g = static_cast<fmodex::GroupData*>(this);
    std::lock_guard<std::mutex> lock(g->owner->mutex);
    // The voices' own paused flags stay as they are, so resuming the group does not resume a voice
    // paused by itself.
    g->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPaused(bool* paused) {
    if (!paused) return FMOD_ERR_INVALID_PARAM;
    auto* g = static_cast<fmodex::GroupData*>(this);
    std::lock_guard<std::mutex> lock(g->owner->mutex);
    *paused = g->paused;
    return FMOD_OK;
}

}  // namespace FMOD
