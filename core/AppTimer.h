// AppTimer: the program's single clock, in seconds as 32-bit floats, on the performance counter
// or, where the machine has none, on the millisecond clock. It keeps no per-object state, knows
// nothing of frames and is not thread-safe: one process-wide timer.
#pragma once

#include <cstdint>

enum TimerCommand : int32_t {
    TimerReset = 0,           // origin and elapsed-time mark to now
    TimerStart = 1,           // run again after a stop
    TimerStop = 2,            // freeze application and elapsed time
    TimerAdvance = 3,         // step a stopped timer forward by 0.1 s
    TimerAbsoluteTime = 4,    // clock time since the first call
    TimerApplicationTime = 5, // time since the origin
    TimerElapsedTime = 6      // time since the previous elapsed-time reading
};

// Runs one command. The first call of the run picks the clock for good: the performance counter
// when it reports a frequency, the millisecond clock otherwise. The three time questions return
// seconds (computed in double, returned in single precision), absolute time counted from the first
// call so that it does not coarsen with the machine's uptime; the four other commands return 0;
// a value outside 0 to 6 returns -1 and changes nothing. While stopped, application and elapsed
// time see the stop time; absolute time always reads the clock. TimerStart on a running timer
// restarts the count from now (as on a fresh timer); TimerAdvance on a running timer does nothing.
float AppTimer(TimerCommand command);
// The same command with its result in double precision, before the conversion: differences of two
// readings stay exact to well under a millisecond however long the program runs.
double AppTimerSeconds(TimerCommand command);

// Test seam: back to program start, so that the next call picks the clock again and every value
// is zero. The clock choice is process-wide, so tests of both clocks need it; the engine never
// calls it.
void ForgetAppTimer();
