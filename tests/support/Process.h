// Child processes for the tests and the benchmarks that run whole programs (vorn-demo, vorn-tool,
// X servers and X tools): started with extra environment in a folder, waited for with a time
// limit, their output collected, and what they cost measured as a user would see it: wall time,
// processor time and peak memory. Linux only; it starts nothing on its own.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct ProcessResult {
    int status = -1; // the exit code; -1 when killed by a signal or out of time; 127 when
                     // it could not be started (err says why)
    std::string out;
    std::string err;
    double      seconds = 0.0;    // wall time from the start to the exit
    double      cpuSeconds = 0.0; // user and system time of the program and the children it
                                  // waited for
    double peakMB = 0.0;          // the largest resident set among them, in MiB
};

// Starts args[0] (a path, or a name looked up in PATH) with the environment plus env ("NAME=value"
// takes the place of NAME; "NAME=" alone removes it) in folder (the current one when empty);
// output goes to files that Finish reads. The program is spawned, never forked from the caller, so
// a large caller costs it nothing.
class Process {
public:
    Process(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
            const std::string& folder = "");
    ~Process(); // stops the child if it still runs (see Stop), and removes the output files

    pid_t Pid() const { return pid; }
    bool  Running();
    // Waits at most seconds for the exit (then stops the child) and collects its output and costs.
    ProcessResult Finish(double seconds);
    double        CpuSeconds() const; // user and system time used so far, from /proc

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

private:
    void Stop(); // SIGTERM, then SIGKILL after two seconds; the child is reaped
    void Reaped(int status, const rusage& usage); // the exit's status and costs, once waited for
    bool Wait(double seconds);

    pid_t         pid = -1;
    int           exitFd = -1; // readable once the child has ended (a pidfd), or -1
    bool          reaped = false;
    double        started = 0.0;
    ProcessResult result;
    std::string   outPath, errPath;
};

// Runs a program to its end (at most seconds).
ProcessResult RunProcess(const std::vector<std::string>& args,
                         const std::vector<std::string>& env = {}, const std::string& folder = "",
                         double seconds = 60.0);
