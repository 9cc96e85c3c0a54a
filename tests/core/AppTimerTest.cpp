// AppTimer on the fake platform's clocks: both clocks, stop, advance and start, the clock choice
// and the refused command.
#include "core/AppTimer.h"

#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

namespace {

class AppTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatformReset();
        ForgetAppTimer();
    }
    void TearDown() override { ForgetAppTimer(); }

    // Counter clock at 1000 ticks a second, so that ticks read as milliseconds.
    void UseCounter(int64_t ticks) {
        FakeSetPerformanceFrequency(1000);
        FakeSetPerformanceCounter(ticks);
    }
    void UseMilliseconds(DWORD milliseconds) {
        FakeSetPerformanceFrequency(0);
        FakeSetTime(milliseconds);
    }
};

TEST_F(AppTimerTest, StartCountsFromNowAndTheThreeQuestionsAnswer) {
    UseCounter(5000);
    EXPECT_EQ(AppTimer(TimerStart), 0.0f);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 0.0f);
    FakeSetPerformanceCounter(7500);
    EXPECT_FLOAT_EQ(AppTimer(TimerAbsoluteTime), 2.5f); // since the first call
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 2.5f);
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 2.5f);
    FakeSetPerformanceCounter(7750);
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 0.25f);
    EXPECT_EQ(AppTimer(TimerReset), 0.0f);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 0.0f);
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 0.0f);
}

TEST_F(AppTimerTest, CounterClockStopAdvanceAndStart) {
    UseCounter(5000);
    AppTimer(TimerStart);
    FakeSetPerformanceCounter(7000);
    AppTimer(TimerStop); // application time 2.0
    FakeSetPerformanceCounter(9000);
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 0.0f); // the mark moved to the stop
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 0.0f);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 2.0f);
    EXPECT_FLOAT_EQ(AppTimer(TimerAbsoluteTime), 4.0f); // always the clock
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(AppTimer(TimerAdvance), 0.0f);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 2.3f);
    AppTimer(TimerStop); // a second stop keeps the stop time
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 2.3f);

    AppTimer(TimerStart); // resumes where it stopped
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 2.3f);
    FakeSetPerformanceCounter(10000);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 3.3f);
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 1.0f);
}

TEST_F(AppTimerTest, MillisecondClockStopKeepsTheMark) {
    UseMilliseconds(1000);
    AppTimer(TimerStart);
    FakeSetTime(1500);
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 0.5f);
    FakeSetTime(2250);
    AppTimer(TimerStop);
    FakeSetTime(4000);
    // The first reading after the stop runs from the previous mark up to the stop.
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 0.75f);
    EXPECT_FLOAT_EQ(AppTimer(TimerElapsedTime), 0.0f);
    EXPECT_FLOAT_EQ(AppTimer(TimerAbsoluteTime), 3.0f);
    AppTimer(TimerAdvance);
    AppTimer(TimerAdvance);
    AppTimer(TimerAdvance);
    EXPECT_NEAR(AppTimer(TimerApplicationTime), 1.55f, 1e-6);
    AppTimer(TimerStart);
    FakeSetTime(6000);
    EXPECT_NEAR(AppTimer(TimerApplicationTime), 3.55f, 1e-6);
}

TEST_F(AppTimerTest, TheFirstCallChoosesTheClockForGood) {
    UseMilliseconds(3000);
    EXPECT_EQ(AppTimer(static_cast<TimerCommand>(99)), -1.0f); // even a refused command chooses
    FakeSetPerformanceFrequency(1000);
    FakeSetPerformanceCounter(123000);
    FakeSetTime(3500);
    EXPECT_FLOAT_EQ(AppTimer(TimerAbsoluteTime), 0.5f);

    ForgetAppTimer();
    FakeSetTime(9000);
    EXPECT_FLOAT_EQ(AppTimer(TimerAbsoluteTime), 0.0f);
    FakeSetPerformanceCounter(124000);
    EXPECT_FLOAT_EQ(AppTimer(TimerAbsoluteTime), 1.0f);
}

// After 30 days of uptime a raw clock reading in single precision comes in steps of 1/4 s. Every
// time handed out counts from the first call or from the origin, so a 1/60 s step reads as such
// on both clocks, in both precisions, and the millisecond count's wrap at 2^32 is crossed too.
TEST_F(AppTimerTest, TimesStayExactAfterWeeksOfUptime) {
    const int64_t month = 30LL * 24 * 3600;
    for (bool counter : {true, false}) {
        ForgetAppTimer();
        // 10 MHz counter; the millisecond count starts 10 ms before its wrap.
        int64_t start = counter ? month * 10000000 : 0xFFFFFFFFLL - 9;
        auto    set = [&](int64_t microseconds) {
            if (counter) {
                FakeSetPerformanceFrequency(10000000);
                FakeSetPerformanceCounter(start + microseconds * 10);
            } else {
                FakeSetPerformanceFrequency(0);
                FakeSetTime(static_cast<DWORD>(start + microseconds / 1000));
            }
        };
        set(0);
        AppTimer(TimerStart);
        for (int step = 1; step <= 3; ++step) {
            int64_t microseconds = step * 50000 / 3; // 1/60 s (to a millisecond on that clock)
            set(microseconds);
            double expected = counter ? microseconds * 1e-6 : (microseconds / 1000) * 1e-3;
            EXPECT_NEAR(AppTimer(TimerAbsoluteTime), expected, 1e-6) << counter << step;
            EXPECT_NEAR(AppTimerSeconds(TimerAbsoluteTime), expected, 1e-9) << counter << step;
            EXPECT_NEAR(AppTimer(TimerApplicationTime), expected, 1e-6) << counter << step;
        }
    }
}

TEST_F(AppTimerTest, AnUnknownCommandChangesNothing) {
    UseCounter(1000);
    AppTimer(TimerStart);
    FakeSetPerformanceCounter(2000);
    AppTimer(TimerStop);
    for (int value : {-1, 7, 1000}) {
        EXPECT_EQ(AppTimer(static_cast<TimerCommand>(value)), -1.0f) << value;
        EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 1.0f) << value; // still stopped at 1 s
    }
}

TEST_F(AppTimerTest, StartOnARunningTimerRestartsAndAdvanceDoesNothing) {
    UseCounter(1000);
    AppTimer(TimerStart);
    FakeSetPerformanceCounter(4000);
    AppTimer(TimerAdvance);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 3.0f);
    AppTimer(TimerStart);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 0.0f);
    FakeSetPerformanceCounter(4500);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 0.5f);
}

} // namespace
