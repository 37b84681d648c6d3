// Mixing one voice into the stereo block: linear-interpolation resampling
// from the sound's frames at the channel's frequency, volume, pan and the
// channel groups' volumes, loop and end.
#include <algorithm>
#include <cmath>

#include "system_core.h"

namespace fmodex {
namespace {

constexpr double kOne = 4294967296.0;  // 1.0 in 32.32 fixed point
constexpr float kFraction = 1.0f / 4294967296.0f;

// Adds frames from `src` (frame 0 of it is source frame `base`) while the
// integer part of `pos` stays below `limit`; returns the frames produced.
template <int CH>
int mixSpan(const float* src, uint64_t base, uint64_t& pos, uint64_t step, uint64_t limit, float* out, int frames,
            float gl, float gr) {
    const uint64_t end = limit << 32;
    if (pos >= end) return 0;
    int n = frames;
    if (step > 0) n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(frames), (end - pos + step - 1) / step));
    const uint64_t offset = base << 32;
    uint64_t p = pos - offset;
    if (step == (uint64_t(1) << 32) && (p & 0xFFFFFFFFu) == 0) {
        // At the output rate on a whole frame: no interpolation needed.
        const float* s = src + (p >> 32) * CH;
        for (int k = 0; k < n; ++k) {
            out[2 * k] += s[CH * k] * gl;
            out[2 * k + 1] += s[CH * k + CH - 1] * gr;
        }
        pos += uint64_t(n) << 32;
        return n;
    }
    for (int k = 0; k < n; ++k) {
        const uint64_t i = p >> 32;
        const float f = static_cast<float>(p & 0xFFFFFFFFu) * kFraction;
        if (CH == 1) {
            const float a = src[i], b = src[i + 1];
            const float s = a + (b - a) * f;
            out[2 * k] += s * gl;
            out[2 * k + 1] += s * gr;
        } else {
            const float al = src[2 * i], bl = src[2 * i + 2];
            const float ar = src[2 * i + 1], br = src[2 * i + 3];
            out[2 * k] += (al + (bl - al) * f) * gl;
            out[2 * k + 1] += (ar + (br - ar) * f) * gr;
        }
        p += step;
    }
    pos = p + offset;
    return n;
}

}  // namespace

void SystemCore::mixVoice(Voice& v, float* out, int frames) {
    SoundData& s = *v.sound;
    // Balance pan: the far side fades out, the near side stays at full level.
    const float pan = std::clamp(v.pan, -1.0f, 1.0f);
    const float level = v.volume * (v.group ? v.group->gain() : 1.0f);
    const float gl = level * std::min(1.0f, 1.0f - pan);
    const float gr = level * std::min(1.0f, 1.0f + pan);
    const auto step = static_cast<uint64_t>(std::llround(static_cast<double>(v.frequency) / format.sampleRate * kOne));
    const int slot = static_cast<int>(&v - voices.data());

    int done = 0;
    int idle = 0;  // guards against a loop that produces nothing
    while (done < frames) {
        uint64_t frame = v.position >> 32;
        if (frame >= s.lengthFrames) {
            if (v.loop && s.lengthFrames > 0) {
                v.position -= (v.position >> 32) / s.lengthFrames * s.lengthFrames << 32;
                if (++idle > 2) break;
                continue;
            }
            stopVoice(slot);
            return;
        }
        const float* src;
        uint64_t base, limit;
        if (s.stream) {
            if (!s.fillWindow(frame)) {
                // The data ended early (or could not be read): end this pass here.
                if (frame < s.lengthFrames) s.lengthFrames = frame;
                if (++idle > 2) break;
                continue;
            }
            src = s.window.data();
            base = s.windowStart;
            limit = s.windowStart + s.windowUsable;
        } else {
            src = s.pcm.data();
            base = 0;
            limit = s.lengthFrames;
        }
        const int n = s.channels == 1 ? mixSpan<1>(src, base, v.position, step, limit, out + 2 * done, frames - done, gl, gr)
                                      : mixSpan<2>(src, base, v.position, step, limit, out + 2 * done, frames - done, gl, gr);
        done += n;
        idle = n > 0 ? 0 : idle + 1;
        if (idle > 2) break;
    }
}

}  // namespace fmodex
