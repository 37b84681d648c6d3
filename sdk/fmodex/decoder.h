#pragma once
// Decodes a sound held in memory (WAV, Ogg Vorbis, FLAC, MP3 and the other
// formats libsndfile reads) into float frames. The memory is read in place:
// the caller keeps it alive as long as the decoder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fmodex {

class MemoryDecoder {
public:
    // Null when the bytes are not a sound libsndfile can open.
    static std::unique_ptr<MemoryDecoder> open(const unsigned char* data, size_t size);
    ~MemoryDecoder();

    int sourceChannels() const { return sourceChannels_; }
    // Channels delivered by read(): the source's, with more than two folded
    // into a stereo pair (even channels left, odd channels right).
    int channels() const { return sourceChannels_ == 1 ? 1 : 2; }
    int sampleRate() const { return sampleRate_; }
    // Frames the file header announces (an estimate for some MP3 files).
    int64_t frames() const { return frames_; }

    // Reads up to `count` frames into `out` (count x channels() floats);
    // returns the frames read, 0 at the end or on a decoding error.
    int64_t read(float* out, int64_t count);
    bool seek(int64_t frame);

    struct Cursor {
        const unsigned char* data;
        int64_t size;
        int64_t offset;
    };

private:
    MemoryDecoder() = default;
    Cursor cursor_{};
    void* file_ = nullptr;  // SNDFILE
    int sourceChannels_ = 0;
    int sampleRate_ = 0;
    int64_t frames_ = 0;
    std::vector<float> scratch_;  // source frames before folding to stereo
};

}  // namespace fmodex
