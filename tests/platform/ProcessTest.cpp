// Child processes on POSIX, run as a function of this program (fork) or as another program
// (exec): the exit code with what the child wrote on stderr, even when it ends at once; a crash
// named by its signal; the time limit, also for a child that closed its stderr and lives on; the
// quiet limit, which a child that keeps reporting progress on stdout is not stopped by.
#include "platform/Process.h"

#include "platform/Heap.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Quiet(void*) {
    return 0;
}

int LineAndExit(void*) {
    std::fputs("the reason\n", stderr);
    return 3;
}

int Hang(void*) {
    for (;;)
        pause();
}

// In a child, so that the heap's settings stay there: the room set aside is readied, what the
// program holds keeps its bytes, and what it takes afterwards from the readied room is zero as
// fresh memory is. The exit code names the first check that failed.
int ReadyTheHeap(void*) {
    PrepareLargeHeap(64u << 20);
    char* held = static_cast<char*>(std::malloc(1u << 20));
    std::memset(held, 0x5A, 1u << 20);
    uint64_t readied = 0;
    for (uint64_t slice; readied < (48u << 20) && (slice = ReadyLargeHeap(4u << 20)) > 0;)
        readied += slice;
    if (readied == 0)
        return 0; // a system without the advice readies nothing, which is allowed
    for (size_t i = 0; i < (1u << 20); ++i)
        if (held[i] != 0x5A)
            return 2;
    const unsigned char* taken = static_cast<unsigned char*>(std::malloc(16u << 20));
    for (size_t i = 0; i < (16u << 20); i += 512)
        if (taken[i] != 0)
            return 3;
    return readied >= (4u << 20) ? 0 : 4;
}

// The default action, so that the child dies by the signal in sanitized builds too (their handler
// would print a report and exit).
int Crash(void*) {
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    return 0;
}

int CloseStderrAndHang(void*) {
    close(STDERR_FILENO);
    for (;;)
        pause();
}

TEST(ProcessTest, AFunctionChildEndsWithItsCodeItsLinesOrItsSignal) {
    struct Case {
        const char* name;
        int (*function)(void*);
        ChildOutcome outcome;
        int          code;
        std::string  errorOutput, signalName;
    } cases[] = {
        {"quiet", Quiet, ChildExited, 0, "", ""},
        {"a line, then the end at once", LineAndExit, ChildExited, 3, "the reason\n", ""},
        {"crash", Crash, ChildSignalled, -1, "", "Segmentation fault"},
        {"stderr closed, then a hang", CloseStderrAndHang, ChildTimedOut, -1, "", ""},
    };
    ChildLimits limits;
    limits.seconds = 0.5;
    for (const Case& c : cases) {
        ChildProcess child;
        std::string  problem;
        ASSERT_TRUE(StartChildFunction(c.function, nullptr, limits, &child, &problem))
            << c.name << ": " << problem;
        if (c.outcome != ChildTimedOut) { // it ends before the parent looks (not yet reaped)
            siginfo_t ended;
            waitid(P_PID, static_cast<id_t>(child.id), &ended, WEXITED | WNOWAIT);
        }
        ChildResult result;
        WaitChildProcess(&child, limits, &result);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.errorOutput, c.errorOutput) << c.name;
        EXPECT_EQ(result.signalName, c.signalName) << c.name;
        EXPECT_EQ(child.id, -1) << c.name << ": the child is waited for once";
    }
}

TEST(ProcessTest, AProgramChildKeepsTheLineItWroteJustBeforeItEnded) {
    ChildResult result;
    ASSERT_TRUE(RunChildProcess({"/bin/sh", "-c", "echo gone >&2; exit 2"}, ChildLimits(), &result))
        << result.errorOutput;
    EXPECT_EQ(result.outcome, ChildExited);
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.errorOutput, "gone\n");

    EXPECT_FALSE(RunChildProcess({}, ChildLimits(), &result));
    EXPECT_EQ(result.outcome, ChildNotStarted);
}

// Writes count lines on stdout, 50 ms apart, each the same when same, else numbered; then ends.
template <int count, bool same> int Report(void*) {
    for (int i = 0; i < count; ++i) {
        std::printf("%d working\n", same ? 0 : i);
        std::fflush(stdout);
        usleep(50000);
    }
    return 5;
}

TEST(ProcessTest, AChildIsStoppedOnlyWhenItMakesNoProgressForTheQuietLimit) {
    struct Case {
        const char* name;
        int (*function)(void*);
        ChildOutcome outcome;
        std::string  progress;
    } cases[] = {
        // A second of new lines outlasts a quiet limit of 0.3 s.
        {"progress all along", Report<20, false>, ChildExited, "working"},
        {"the same line again and again", Report<20, true>, ChildStalled, "0 working"},
        {"silent", Hang, ChildStalled, ""},
    };
    ChildLimits limits;
    limits.quietSeconds = 0.3;
    for (const Case& c : cases) {
        ChildProcess child;
        std::string  problem;
        ASSERT_TRUE(StartChildFunction(c.function, nullptr, limits, &child, &problem)) << c.name;
        ChildResult result;
        std::string progress;
        while (!PollChildProcess(&child, limits, &result)) {
            progress = child.progress;
            usleep(10000);
        }
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        if (c.outcome == ChildExited) {
            EXPECT_EQ(result.code, 5) << c.name;
            EXPECT_NE(progress.find(" working"), std::string::npos) << c.name << ": " << progress;
        } else {
            EXPECT_EQ(progress, c.progress) << c.name;
        }
    }
}

TEST(ProcessTest, AChildIsSeenToEndWithoutBeingCollected) {
    ChildProcess child;
    std::string  problem;
    ASSERT_TRUE(StartChildFunction(Hang, nullptr, ChildLimits(), &child, &problem));
    EXPECT_FALSE(ChildProcessEnded(child));
    kill(child.id, SIGTERM);
    siginfo_t ended;
    waitid(P_PID, static_cast<id_t>(child.id), &ended, WEXITED | WNOWAIT);
    EXPECT_TRUE(ChildProcessEnded(child));
    ChildResult result;
    WaitChildProcess(&child, ChildLimits(), &result);
    EXPECT_EQ(result.outcome, ChildSignalled) << "the end is still there to collect";
}

TEST(ProcessTest, ReadyingTheHeapKeepsItsContents) {
    ChildProcess child;
    std::string  problem;
    ASSERT_TRUE(StartChildFunction(ReadyTheHeap, nullptr, ChildLimits(), &child, &problem));
    ChildResult result;
    WaitChildProcess(&child, ChildLimits(), &result);
    EXPECT_EQ(result.outcome, ChildExited);
    EXPECT_EQ(result.code, 0) << "2: held bytes changed, 3: fresh memory not zero, 4: too little";
}

TEST(ProcessTest, AChildNoLongerWantedIsStopped) {
    ChildProcess child;
    std::string  problem;
    ASSERT_TRUE(StartChildFunction(CloseStderrAndHang, nullptr, ChildLimits(), &child, &problem));
    pid_t id = child.id;
    StopChildProcess(&child);
    EXPECT_EQ(child.id, -1);
    EXPECT_NE(kill(id, 0), 0) << "the child is gone and reaped";
}

} // namespace
