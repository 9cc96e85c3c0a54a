// Child processes for the tests that run vorn-demo or X tools: start with extra environment and
// a working folder, wait with a time limit, read the CPU time used so far.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
    int         status; // the exit code; -1 when killed by a signal or out of time
    std::string out;
    std::string err;
};

// Starts args[0] (a path, or a name looked up in PATH) with the environment plus env ("NAME=value";
// "NAME=" alone removes NAME) in folder (the current one when empty); output goes to files that
// Finish reads. The child's pid, or -1.
class Process {
public:
    Process(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& folder = "");
    ~Process(); // stops the child if it still runs (see Stop)

    pid_t Pid() const { return pid; }
    bool  Running();
    // Waits at most seconds for the exit (then stops the child) and collects its output.
    ProcessResult Finish(double seconds);
    double        CpuSeconds() const; // user and system time used so far, from /proc

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

private:
    void Stop(); // SIGTERM, then SIGKILL after two seconds; the child is reaped

    pid_t       pid = -1;
    int         status = -1;
    bool        reaped = false;
    std::string outPath, errPath;
};

// Runs a program to its end (at most seconds).
ProcessResult RunProcess(const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}, const std::string& folder = "",
                         double seconds = 60.0);
