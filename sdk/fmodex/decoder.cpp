/*
 * Lets libsndfile decode a caller's memory block through callbacks that move a Cursor, and hands
 * the result out as mono or stereo float frames. Opening checks the header and fills in the
 * fields; reading and seeking then share one libsndfile handle, so a read continues where the
 * previous read or seek stopped. The handle keeps the address of the decoder's own cursor, so the
 * decoder must stay at one address, which its heap allocation ensures.
 */
#include "decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace fmodex {
namespace {

// libsndfile's virtual I/O over a read-only memory block.
sf_count_t cursorLength(void* user) { return static_cast<MemoryDecoder::Cursor*>(user)->size; }

sf_count_t cursorSeek(sf_count_t offset, int whence, void* user) {
    auto* c = static_cast<MemoryDecoder::Cursor*>(user);
    // SEEK_END counts from the size: in a 100-byte block an offset of -10 lands on 90. A target
    // past the end is clamped to 100, and one below zero fails without moving the cursor.
    sf_count_t base = whence == SEEK_CUR ? c->offset : whence == SEEK_END ? c->size : 0;
    sf_count_t target = base + offset;
    if (target < 0) return -1;
    c->offset = std::min<sf_count_t>(target, c->size);
    return c->offset;
}

sf_count_t cursorRead(void* ptr, sf_count_t count, void* user) {
    auto* c = static_cast<MemoryDecoder::Cursor*>(user);
    if (count <= 0) return 0;
    sf_count_t n = std::min<sf_count_t>(count, c->size - c->offset);
    if (n <= 0) return 0;
    std::memcpy(ptr, c->data + c->offset, static_cast<size_t>(n));
    c->offset += n;
    return n;
}

sf_count_t cursorWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t cursorTell(void* user) { return static_cast<MemoryDecoder::Cursor*>(user)->offset; }

SF_VIRTUAL_IO memoryIo = {cursorLength, cursorSeek, cursorRead, cursorWrite, cursorTell};

constexpr int kMaxSourceChannels = 64;

}  // namespace

std::unique_ptr<MemoryDecoder> MemoryDecoder::open(const unsigned char* data, size_t size) {
    if (!data || size == 0) return nullptr;
    std::unique_ptr<MemoryDecoder> d(new MemoryDecoder());
    // The cursor must be filled in first, because sf_open_virtual already reads the header through
    // the callbacks.
    d->cursor_ = {data, static_cast<int64_t>(size), 0};
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* f = sf_open_virtual(&memoryIo, SFM_READ, &info, &d->cursor_);
    if (!f) return nullptr;
    d->file_ = f;
    // Later code relies on these limits: the sample rate is used as a divisor, and the channel
    // count sizes the scratch buffer, at most 1024 x 64 floats.
    if (info.channels < 1 || info.channels > kMaxSourceChannels || info.samplerate <= 0 || info.frames < 0)
        return nullptr;  // the destructor closes the file
    d->sourceChannels_ = info.channels;
    d->sampleRate_ = info.samplerate;
    d->frames_ = info.frames;
    // Integer sources are scaled to -1..1; keep float sources as they are.
    sf_command(f, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return d;
}

MemoryDecoder::~MemoryDecoder() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
}

int64_t MemoryDecoder::read(float* out, int64_t count) {
    auto* f = static_cast<SNDFILE*>(file_);
    if (count <= 0) return 0;
    if (sourceChannels_ <= 2) {
        sf_count_t got = sf_readf_float(f, out, count);
        return got > 0 ? got : 0;
    }
    // Fold many channels into a pair, a piece at a time.
    const int64_t piece = 1024;
    int64_t done = 0;
    scratch_.resize(static_cast<size_t>(piece * sourceChannels_));
    // Five channels give left = 3 (0, 2, 4) and right = 2 (1, 3). Dividing each sum by its count
    // makes it an average, so folding does not raise the level. At least three channels get here,
    // so neither divisor is zero.
    const int left = (sourceChannels_ + 1) / 2, right = sourceChannels_ / 2;
    while (done < count) {
        sf_count_t got = sf_readf_float(f, scratch_.data(), std::min(piece, count - done));
        if (got <= 0) break;
        for (sf_count_t i = 0; i < got; ++i) {
            const float* in = &scratch_[static_cast<size_t>(i * sourceChannels_)];
            float l = 0, r = 0;
            for (int c = 0; c < sourceChannels_; ++c) (c % 2 ? r : l) += in[c];
            out[(done + i) * 2] = l / static_cast<float>(left);
            out[(done + i) * 2 + 1] = r / static_cast<float>(right);
        }
        done += got;
    }
    return done;
}

bool MemoryDecoder::seek(int64_t frame) {
    return sf_seek(static_cast<SNDFILE*>(file_), frame, SEEK_SET) == frame;
}

}  // namespace fmodex
