#include "shared/MillisecondClock.h"

#include <sys/time.h>

#include <cstdint>

namespace varn {
namespace {

// Unsigned arithmetic wraps without undefined behaviour; the bits are the
// same as the 32-bit signed computation's.
int wrapMilliseconds(const timeval& tv) {
    const uint32_t ms = static_cast<uint32_t>(tv.tv_sec) * 1000u + static_cast<uint32_t>(tv.tv_usec / 1000);
    return static_cast<int>(ms);
}

}  // namespace

int _time_get_time() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return wrapMilliseconds(tv);
}

int ms_timer_begin() { return _time_get_time(); }

int ms_timer_end(int start) {
    return static_cast<int>(static_cast<uint32_t>(_time_get_time()) - static_cast<uint32_t>(start));
}

int millisecondNow() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return wrapMilliseconds(tv);
}

}  // namespace varn
