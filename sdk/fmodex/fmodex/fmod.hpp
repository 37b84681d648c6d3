#pragma once
// The sound library's programming interface as the audio engine calls it:
// a system that owns the output and the mixer, sounds opened from memory,
// channels (one playing voice each, addressed by a handle that stays safe to
// use after the voice has ended) and channel groups that scale and stop the
// channels under them. Every call returns a result code; nothing throws.
#include <cstdint>

typedef enum {
    FMOD_OK = 0,
    FMOD_ERR_INVALID_PARAM,     // a null pointer, an out-of-range value, a bad structure size
    FMOD_ERR_INVALID_HANDLE,    // the channel has ended, was stopped or was taken by a newer play
    FMOD_ERR_INVALID_POSITION,  // a position past the end of the sound
    FMOD_ERR_UNINITIALIZED,     // the system is not initialised (or was closed)
    FMOD_ERR_INITIALIZED,       // init called twice without close
    FMOD_ERR_FORMAT,            // the data is not a sound this layer can decode
    FMOD_ERR_FILE_BAD,          // the data could not be read while streaming
    FMOD_ERR_MEMORY,            // an allocation failed
    FMOD_ERR_OUTPUT_INIT,       // no output could be opened
    FMOD_ERR_UNSUPPORTED        // a mode or time unit this layer does not offer
} FMOD_RESULT;

typedef unsigned int FMOD_MODE;
typedef unsigned int FMOD_TIMEUNIT;
typedef unsigned int FMOD_INITFLAGS;
typedef int FMOD_CHANNELINDEX;

// Mode bits: looping (channel and sound), where the data comes from and how
// it is decoded. FMOD_HARDWARE is accepted and means nothing here: every
// voice is mixed in software.
#define FMOD_DEFAULT 0x00000000u
#define FMOD_LOOP_OFF 0x00000001u
#define FMOD_LOOP_NORMAL 0x00000002u
#define FMOD_HARDWARE 0x00000020u
#define FMOD_CREATESTREAM 0x00000080u
#define FMOD_CREATESAMPLE 0x00000100u
#define FMOD_OPENMEMORY 0x00000800u

#define FMOD_TIMEUNIT_MS 0x00000001u
#define FMOD_TIMEUNIT_PCM 0x00000002u
#define FMOD_TIMEUNIT_PCMBYTES 0x00000004u  // PCM frames x channels x 2 (16-bit)

#define FMOD_INIT_NORMAL 0x00000000u

// playSound's channel index: any free channel (the oldest voice is taken
// when all are busy), or 0 .. maxchannels-1 for a given one.
#define FMOD_CHANNEL_FREE (-1)

// Extra information for createSound. Zero it, set cbsize to its size and,
// for FMOD_OPENMEMORY, length to the size of the data. Fields past cbsize
// are not read, so callers built against a shorter structure keep working.
typedef struct FMOD_CREATESOUNDEXINFO {
    int cbsize;                 // sizeof(FMOD_CREATESOUNDEXINFO), or at least up to `length`
    unsigned int length;        // bytes of memory data
    unsigned int fileoffset;    // bytes to skip at the start of the data
    int numchannels;            // unused: the decoder reads it from the data
    int defaultfrequency;       // when > 0, the frequency new channels start at
    unsigned char reserved[116];
} FMOD_CREATESOUNDEXINFO;
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 136, "the structure size callers pass");

namespace fmodex {
class SystemCore;
}
namespace FMOD {
class System;
}

// Creates a system; init opens its output.
FMOD_RESULT FMOD_System_Create(FMOD::System** system);

namespace FMOD {

class Sound;
class Channel;
class ChannelGroup;

class System {
public:
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    // Stops every channel and closes the output; sounds stay valid and a
    // later init opens the output again.
    FMOD_RESULT close();
    // Closes and frees the system with its channel groups. Sounds must be
    // released first.
    FMOD_RESULT release();
    FMOD_RESULT update();

    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                            Sound** sound);
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    // Channels playing now (paused ones included, as they hold their voice).
    FMOD_RESULT getChannelsPlaying(int* channels);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);

    fmodex::SystemCore* core() { return core_; }

private:
    friend FMOD_RESULT(::FMOD_System_Create)(System** system);
    friend class fmodex::SystemCore;
    System();
    ~System();
    fmodex::SystemCore* core_;
};

class Sound {
public:
    // Stops the channels that play it and frees it.
    FMOD_RESULT release();
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);

protected:
    Sound() = default;  // made by the system only
    ~Sound() = default;
};

// A channel pointer is a handle, not an object: it names one play of a
// sound. Once that play ends (or is stopped, or its voice is taken), calls
// through the handle fail with FMOD_ERR_INVALID_HANDLE and touch nothing.
class Channel {
public:
    FMOD_RESULT stop();
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setFrequency(float frequency);  // Hz, >= 0; the sound's rate plays it unchanged
    FMOD_RESULT setVolume(float volume);        // 0 .. 1
    FMOD_RESULT setPan(float pan);              // -1 (left) .. 0 (centre) .. 1 (right)
    FMOD_RESULT setMode(FMOD_MODE mode);        // FMOD_LOOP_OFF or FMOD_LOOP_NORMAL
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);

private:
    Channel() = delete;
};

class ChannelGroup {
public:
    // Both act on the group's own channels and on every group below it.
    FMOD_RESULT stop();
    FMOD_RESULT setVolume(float volume);  // 0 .. 1, multiplied down the tree
    // A paused group silences its channels and the groups below it without
    // touching their own pause flags; they go on where they were.
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);

protected:
    ChannelGroup() = default;  // made by the system only
    ~ChannelGroup() = default;
};

}  // namespace FMOD
