// Child processes on POSIX, run as a function of this program (fork) or as another program
// (exec): the exit code with what the child wrote on stderr, even when it ends at once; a crash
// named by its signal; the time limit, also for a child that closed its stderr and lives on.
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

int Quiet(void*) {
    return 0;
}

int LineAndExit(void*) {
    std::fputs("the reason\n", stderr);
    return 3;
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
