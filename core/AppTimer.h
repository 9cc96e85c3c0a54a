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

// Runs one command and returns seconds for the three time questions (absolute time counts from
// the first call, which picks the performance counter or else the millisecond clock for good), 0
// for the others and -1 for a value outside 0 to 6. While stopped, application and elapsed time
// see the stop time; TimerStart restarts a running timer from now; TimerAdvance steps only a
// stopped one.
float AppTimer(TimerCommand command);
// The same command with its result in double precision, before the conversion: differences of two
// readings stay exact to well under a millisecond however long the program runs.
double AppTimerSeconds(TimerCommand command);

// Test seam: back to program start, so that the next call picks the clock again and every value
// is zero. The clock choice is process-wide, so tests of both clocks need it; the engine never
// calls it.
void ForgetAppTimer();
