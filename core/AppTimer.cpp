// AppTimer: the clock choice and the two clocks' state. Each clock keeps its own values; only the
// one chosen at the first call is ever touched.
#include "core/AppTimer.h"

#include "platform/win32_subset.h"

namespace {

bool    clockChosen = false;
bool    counterClock = false;
int64_t ticksPerSecond = 0;

// The clock's reading at the first call: absolute time counts from here, so that its precision
// does not depend on how long the machine has been up.
int64_t counterFirst = 0;
DWORD   millisecondFirst = 0;

// Counter clock, in ticks; stoppedAt is 0 while running.
int64_t counterOrigin = 0;
int64_t counterLastMark = 0;
int64_t counterStoppedAt = 0;

// Millisecond clock, in seconds; stoppedAt is 0.0 while running.
double millisecondOrigin = 0.0;
double millisecondLastMark = 0.0;
double millisecondStoppedAt = 0.0;

void ChooseClock() {
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    counterClock = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
    ticksPerSecond = counterClock ? frequency.QuadPart : 0;
    if (counterClock) {
        LARGE_INTEGER count;
        count.QuadPart = 0;
        QueryPerformanceCounter(&count);
        counterFirst = count.QuadPart;
    } else {
        millisecondFirst = timeGetTime();
    }
    clockChosen = true;
}

// The commands that read the clock even while the timer is stopped.
bool ReadsClockWhenStopped(TimerCommand command) {
    return command == TimerStart || command == TimerAbsoluteTime;
}

double CounterTimer(TimerCommand command) {
    int64_t now = counterStoppedAt;
    if (counterStoppedAt == 0 || ReadsClockWhenStopped(command)) {
        LARGE_INTEGER count;
        count.QuadPart = 0;
        QueryPerformanceCounter(&count);
        now = count.QuadPart;
    }
    double seconds = static_cast<double>(ticksPerSecond);
    switch (command) {
    case TimerReset:
        counterOrigin = counterLastMark = now;
        return 0.0;
    case TimerStart:
        // A fresh or running timer counts from now; a stopped one resumes where it stopped.
        counterOrigin = counterStoppedAt ? counterOrigin + (now - counterStoppedAt) : now;
        counterStoppedAt = 0;
        counterLastMark = now;
        return 0.0;
    case TimerStop:
        counterStoppedAt = counterLastMark = now;
        return 0.0;
    case TimerAdvance:
        if (counterStoppedAt)
            counterStoppedAt += ticksPerSecond / 10;
        return 0.0;
    case TimerAbsoluteTime:
        return static_cast<double>(now - counterFirst) / seconds;
    case TimerApplicationTime:
        return static_cast<double>(now - counterOrigin) / seconds;
    case TimerElapsedTime: {
        double elapsed = static_cast<double>(now - counterLastMark) / seconds;
        counterLastMark = now;
        return elapsed;
    }
    }
    return -1.0;
}

double MillisecondTimer(TimerCommand command) {
    // The count wraps at 2^32 ms; read as an unsigned distance from the first call, it runs on
    // across the wrap for 49.7 days of the program's run.
    double now = millisecondStoppedAt;
    DWORD  sinceFirst = 0;
    if (millisecondStoppedAt == 0.0 || ReadsClockWhenStopped(command)) {
        sinceFirst = timeGetTime() - millisecondFirst;
        now = (static_cast<double>(millisecondFirst) + static_cast<double>(sinceFirst)) * 0.001;
    }
    switch (command) {
    case TimerReset:
        millisecondOrigin = millisecondLastMark = now;
        return 0.0;
    case TimerStart:
        millisecondOrigin =
            millisecondStoppedAt != 0.0 ? millisecondOrigin + (now - millisecondStoppedAt) : now;
        millisecondStoppedAt = 0.0;
        millisecondLastMark = now;
        return 0.0;
    case TimerStop:
        millisecondStoppedAt = now; // the mark stays where the last reading left it
        return 0.0;
    case TimerAdvance:
        if (millisecondStoppedAt != 0.0)
            millisecondStoppedAt += static_cast<double>(0.1f);
        return 0.0;
    case TimerAbsoluteTime:
        return static_cast<double>(sinceFirst) * 0.001;
    case TimerApplicationTime:
        return now - millisecondOrigin;
    case TimerElapsedTime: {
        double elapsed = now - millisecondLastMark;
        millisecondLastMark = now;
        return elapsed;
    }
    }
    return -1.0;
}

} // namespace

double AppTimerSeconds(TimerCommand command) {
    if (!clockChosen)
        ChooseClock();
    if (command < TimerReset || command > TimerElapsedTime)
        return -1.0;
    return counterClock ? CounterTimer(command) : MillisecondTimer(command);
}

float AppTimer(TimerCommand command) {
    return static_cast<float>(AppTimerSeconds(command));
}

void ForgetAppTimer() {
    clockChosen = counterClock = false;
    ticksPerSecond = counterFirst = 0;
    millisecondFirst = 0;
    counterOrigin = counterLastMark = counterStoppedAt = 0;
    millisecondOrigin = millisecondLastMark = millisecondStoppedAt = 0.0;
}
