#pragma once
// The millisecond clock of the game: the time of day as
// seconds × 1000 + microseconds / 1000 in 32-bit integer arithmetic (it
// wraps; differences stay right across a wrap).
namespace varn {

int _time_get_time();
// The clock now, to be handed to ms_timer_end.
int ms_timer_begin();
// Milliseconds since `start`.
int ms_timer_end(int start);
// The engine's time of day on the same scale (scripts' millisecondNow).
int millisecondNow();

}  // namespace varn
