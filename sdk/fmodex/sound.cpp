// Sounds: opening from memory (or a file), decoding samples once, keeping
// streams' decoders, length and release.
#include <cstddef>
#include <fstream>
#include <iterator>

#include "system_core.h"

namespace fmodex {
namespace {

// Reads the optional fields that the caller's structure is long enough to hold.
template <typename T>
bool hasField(const FMOD_CREATESOUNDEXINFO* info, size_t offset) {
    // With cbsize 8 only `length` is present: fileoffset starts at byte 8 and would need 12. A
    // null structure has no fields.
    return info && static_cast<size_t>(info->cbsize) >= offset + sizeof(T);
}

// Decodes a whole sample; the extra last frame repeats the final one so the
// interpolating mixer can always read one frame ahead.
bool decodeSample(MemoryDecoder& decoder, SoundData& s) {
    const int ch = decoder.channels();
    // Headers can claim anything: reserve at most a minute up front.
    const int64_t hint = std::min<int64_t>(decoder.frames(), int64_t(decoder.sampleRate()) * 60);
    // The hint only saves reallocations, since the vector grows if the sound is longer. The one
    // added is for the repeated last frame.
    s.pcm.reserve(static_cast<size_t>((hint + 1) * ch));
    const int64_t piece = 4096;
    std::vector<float> buf(static_cast<size_t>(piece * ch));
    int64_t total = 0;
    for (;;) {
        int64_t got = decoder.read(buf.data(), piece);
        if (got <= 0) break;
        s.pcm.insert(s.pcm.end(), buf.begin(), buf.begin() + got * ch);
        total += got;
    }
    s.lengthFrames = static_cast<uint64_t>(total);
    // An empty sound gets one silent frame but keeps length 0, so there is no last frame to
    // repeat.
    if (total == 0) s.pcm.assign(static_cast<size_t>(ch), 0.0f);
    else s.pcm.insert(s.pcm.end(), s.pcm.end() - ch, s.pcm.end());
    return true;
}

}  // namespace

// Makes the window cover `frame` plus the frame after it, which interpolation reads. It keeps the
// window if it already fits, carries on from its last frame, or seeks. False means there is
// nothing to play at `frame`; the mixer then ends the pass there.
bool SoundData::fillWindow(uint64_t frame) {
    if (frame >= windowStart && frame < windowStart + windowUsable) return true;
    if (frame >= lengthFrames) return false;
    constexpr uint64_t kWindowFrames = 4096;
    const size_t ch = static_cast<size_t>(channels);
    // Room for 4096 playable frames, one to look ahead to, and one spare for the repeated frame at
    // the end.
    window.resize((kWindowFrames + 2) * ch);
    uint64_t kept = 0;
    // A first window from 0 holds 4097 frames, of which 4096 are usable. Playback then asks for
    // frame 4096, which is already its last one, so that frame moves to the front and the decoder
    // reads on from 4097 without a seek.
    if (windowCount > 0 && frame == windowStart + windowCount - 1 && decoderFrame == windowStart + windowCount) {
        // Playing on: the last frame of the old window starts the new one.
        std::copy(window.begin() + static_cast<std::ptrdiff_t>((windowCount - 1) * ch),
                  window.begin() + static_cast<std::ptrdiff_t>(windowCount * ch), window.begin());
        kept = 1;
    } else if (decoderFrame != frame) {
        if (!decoder->seek(static_cast<int64_t>(frame))) {
            // Emptying the window keeps stale frames from being taken for valid ones on the next
            // call.
            windowCount = windowUsable = 0;
            return false;
        }
        decoderFrame = frame;
    }
    const uint64_t want = kWindowFrames + 1 - kept;
    const auto got = static_cast<uint64_t>(decoder->read(window.data() + kept * ch, static_cast<int64_t>(want)));
    decoderFrame += got;
    windowStart = frame;
    windowCount = kept + got;
    // In a 5000-frame stream the second window keeps frame 4096 and reads 903 more, so the decoder
    // reaches 5000 and 904 frames are held.
    if (got < want || decoderFrame >= lengthFrames) {
        // The end: the data may stop before the header said it would.
        if (decoderFrame < lengthFrames) lengthFrames = decoderFrame;
        // The decoder may also deliver more than the announced length; the surplus is cut off.
        if (windowCount > 0 && windowStart + windowCount > lengthFrames) windowCount = lengthFrames - windowStart;
        if (windowCount == 0) {
            windowUsable = 0;
            return false;
        }
        // Repeats the last frame behind itself, so here every held frame is usable and
        // interpolation at the end has a neighbour to read.
        std::copy(window.begin() + static_cast<std::ptrdiff_t>((windowCount - 1) * ch),
                  window.begin() + static_cast<std::ptrdiff_t>(windowCount * ch),
                  window.begin() + static_cast<std::ptrdiff_t>(windowCount * ch));
        windowUsable = windowCount;
    } else {
        // The last frame serves only as the look-ahead and becomes playable as the start of the
        // next window.
        windowUsable = windowCount - 1;
    }
    return windowUsable > 0 && frame < windowStart + windowUsable;
}

}  // namespace fmodex

namespace FMOD {

FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound) {
    using fmodex::SoundData;
    if (!sound) return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (!name_or_data) return FMOD_ERR_INVALID_PARAM;
    if ((mode & FMOD_CREATESTREAM) && (mode & FMOD_CREATESAMPLE)) return FMOD_ERR_INVALID_PARAM;
    if ((mode & FMOD_LOOP_OFF) && (mode & FMOD_LOOP_NORMAL)) return FMOD_ERR_INVALID_PARAM;
    // The size must reach at least the end of `length`, 8 bytes, and be no more than the full 136.
    if (exinfo && (exinfo->cbsize < static_cast<int>(offsetof(FMOD_CREATESOUNDEXINFO, length) + sizeof(unsigned)) ||
                   exinfo->cbsize > static_cast<int>(sizeof(FMOD_CREATESOUNDEXINFO))))
        return FMOD_ERR_INVALID_PARAM;
    {
        // Held only for this check and again for registering the sound, so that loading and
        // decoding do not block other calls that need the lock.
        std::lock_guard<std::mutex> lock(core_->mutex);
        if (!core_->initialized) return FMOD_ERR_UNINITIALIZED;
    }

    // Until it is registered at the end, the sound belongs to this pointer, so each early return
    // below frees it.
    auto s = std::make_unique<SoundData>();
    s->owner = core_;
    s->stream = (mode & FMOD_CREATESTREAM) != 0;
    s->loopByDefault = (mode & FMOD_LOOP_NORMAL) != 0;

    const unsigned char* data = nullptr;
    size_t size = 0;
    if (mode & FMOD_OPENMEMORY) {
        if (!exinfo || exinfo->length == 0) return FMOD_ERR_INVALID_PARAM;
        size_t skip = fmodex::hasField<unsigned>(exinfo, offsetof(FMOD_CREATESOUNDEXINFO, fileoffset))
                          ? exinfo->fileoffset
                          : 0;
        if (skip >= exinfo->length) return FMOD_ERR_INVALID_PARAM;
        // The caller's bytes are not copied. A stream goes on reading them, so they must outlive
        // the sound; a sample is fully decoded before this call returns and no longer needs them.
        data = reinterpret_cast<const unsigned char*>(name_or_data) + skip;
        size = exinfo->length - skip;
    } else {
        std::ifstream in(name_or_data, std::ios::binary);
        if (!in) return FMOD_ERR_FILE_BAD;
        // The bytes are kept in the sound because a stream's decoder reads them in place for as
        // long as it plays.
        s->ownBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (s->ownBytes.empty()) return FMOD_ERR_FORMAT;
        data = s->ownBytes.data();
        size = s->ownBytes.size();
    }

    std::unique_ptr<fmodex::MemoryDecoder> decoder = fmodex::MemoryDecoder::open(data, size);
    if (!decoder) return FMOD_ERR_FORMAT;
    // For a six-channel file `channels` is 2, what the mixer gets, while `sourceChannels` stays 6
    // for lengths in bytes.
    s->channels = decoder->channels();
    s->sourceChannels = decoder->sourceChannels();
    s->sampleRate = decoder->sampleRate();
    s->defaultFrequency = static_cast<float>(s->sampleRate);
    if (fmodex::hasField<int>(exinfo, offsetof(FMOD_CREATESOUNDEXINFO, defaultfrequency)) &&
        exinfo->defaultfrequency > 0)
        s->defaultFrequency = static_cast<float>(exinfo->defaultfrequency);
    if (s->stream) {
        // Taken from the header and provisional: fillWindow lowers it if the data ends sooner.
        s->lengthFrames = static_cast<uint64_t>(decoder->frames());
        s->decoder = std::move(decoder);
    } else {
        fmodex::decodeSample(*decoder, *s);
    }

    std::lock_guard<std::mutex> lock(core_->mutex);
    *sound = s.get();
    // Ownership passes to the system's set here; Sound::release takes the sound out again and
    // deletes it.
    core_->sounds.insert(s.release());
    return FMOD_OK;
}

FMOD_RESULT Sound::release() {
    auto* s = static_cast<fmodex::SoundData*>(this);
    fmodex::SystemCore* core = s->owner;
    {
        std::lock_guard<std::mutex> lock(core->mutex);
        if (!core->sounds.erase(s)) return FMOD_ERR_INVALID_PARAM;
        // Voices point straight at the sound, so they are stopped under the lock before it is
        // deleted.
        for (size_t i = 0; i < core->voices.size(); ++i)
            if (core->voices[i].active && core->voices[i].sound == s) core->stopVoice(static_cast<int>(i));
    }
    delete s;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype) {
    auto* s = static_cast<fmodex::SoundData*>(this);
    if (!length) return FMOD_ERR_INVALID_PARAM;
    // A stream's length can shrink while it plays, so it is read under the lock, and a later call
    // may return less.
    std::lock_guard<std::mutex> lock(s->owner->mutex);
    const uint64_t frames = s->lengthFrames;
    switch (lengthtype) {
        case FMOD_TIMEUNIT_PCM: *length = static_cast<unsigned>(frames); return FMOD_OK;
        // 66150 frames at 44100 Hz give 1500 ms. The product is formed in 64 bits, as 32 would
        // overflow after about 97 seconds at that rate.
        case FMOD_TIMEUNIT_MS: *length = static_cast<unsigned>(frames * 1000 / static_cast<uint64_t>(s->sampleRate)); return FMOD_OK;
        case FMOD_TIMEUNIT_PCMBYTES: *length = static_cast<unsigned>(frames * static_cast<uint64_t>(s->sourceChannels) * 2); return FMOD_OK;
        default: return FMOD_ERR_UNSUPPORTED;
    }
}

}  // namespace FMOD
