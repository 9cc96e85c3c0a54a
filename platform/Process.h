// Child processes and private temporary folders for the programs (the viewer's import child): a
// child run with limits on memory and time, its error output collected. POSIX on Linux; on
// Windows nothing can be run (the calls fail). The engine never uses these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ChildLimits {
    uint64_t memoryBytes = 0; // address space; 0: none
    double   seconds = 0.0;   // wall-clock time before the child is killed; 0: none
};

enum ChildOutcome {
    ChildExited,    // code holds the exit code
    ChildSignalled, // killed by signal (a crash); signalName names it
    ChildTimedOut,  // still running after the time limit, and killed
    ChildNotStarted,
};

struct ChildResult {
    ChildOutcome outcome = ChildNotStarted;
    int          code = -1;
    std::string  signalName;  // "Segmentation fault", ...
    std::string  errorOutput; // what the child wrote on stderr (at most 64 KiB)
};

// Runs args[0] (a path) with the arguments, stdout discarded, stderr collected, in a new process
// under the limits; waits for its end. False only when it could not be started (reason in
// result->errorOutput).
bool RunChildProcess(const std::vector<std::string>& args, const ChildLimits& limits,
                     ChildResult* result);
// The path of the running program's own executable, or empty when it cannot be had.
std::string ProgramPath();
// Makes a new folder that only this user can enter, under the system's temporary folder, named
// prefix followed by random characters. False with the system's reason.
bool MakePrivateFolder(const char* prefix, std::string* path, std::string* problem);
