// Child processes and private temporary folders for the programs (the viewer's import child): a
// child run with limits on memory and time, its error output collected. POSIX on Linux; on
// Windows nothing can be run (the calls fail). The engine never uses these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A child's stdout carries its progress: each line it writes there that differs from the line
// before counts as progress (the last one is kept in ChildProcess::progress), and a child may be
// held to making some now and then.
struct ChildLimits {
    uint64_t memoryBytes = 0;    // address space; 0: none
    double   seconds = 0.0;      // wall-clock time before the child is killed; 0: none
    double   quietSeconds = 0.0; // wall-clock time without progress before it is killed; 0: none
};

enum ChildOutcome {
    ChildExited,    // code holds the exit code
    ChildSignalled, // killed by signal (a crash); signalName names it
    ChildTimedOut,  // still running after the time limit, and killed
    ChildStalled,   // no progress for the quiet limit, and killed
    ChildNotStarted,
};

struct ChildResult {
    ChildOutcome outcome = ChildNotStarted;
    int          code = -1;
    std::string  signalName;  // "Segmentation fault", ...
    std::string  errorOutput; // what the child wrote on stderr (at most 64 KiB)
};

// A child started and not yet waited for.
struct ChildProcess {
    int         id = -1;
    int         errorPipe = -1; // the parent's end of the child's stderr
    bool        pipeOpen = true;
    double      started = 0.0;     // monotonic seconds, from which the time limit counts
    std::string errorOutput;       // what it wrote on stderr so far (at most 64 KiB)
    int         progressPipe = -1; // the parent's end of the child's stdout
    bool        progressOpen = true;
    double      progressed = 0.0; // monotonic seconds of its last progress (or its start)
    std::string progress;         // the last whole line it wrote on stdout, without its ending
    std::string progressPart;     // what it wrote after that line so far
};

// Runs args[0] (a path) with the arguments, its progress read from stdout, stderr collected, in a
// new process under the limits; waits for its end. False only when it could not be started (reason
// in result->errorOutput).
bool RunChildProcess(const std::vector<std::string>& args, const ChildLimits& limits,
                     ChildResult* result);
// Starts args[0] as RunChildProcess does, without waiting for it. False with the reason when it
// could not be started.
bool StartChildProcess(const std::vector<std::string>& args, const ChildLimits& limits,
                       ChildProcess* child, std::string* problem);
// Collects what a started child wrote on stderr and stdout so far, without waiting. Once it has
// ended, or it has run past a limit of time or of quiet (it is then killed), fills result as
// WaitChildProcess does, collects the child and returns true; false while it runs.
bool PollChildProcess(ChildProcess* child, const ChildLimits& limits, ChildResult* result);
// The seconds since the child started; 0 for none.
double ChildProcessSeconds(const ChildProcess& child);
// Runs function(context) in a copy of this process, under the limits, with stdout read as its
// progress and stderr collected; what it returns is the child's exit code. Safe only while the
// program has a single thread (the copy holds no other thread, nor any lock one held). False with
// the reason when the child could not be started. On Linux a child of either kind is killed when
// the thread that started it ends.
bool StartChildFunction(int (*function)(void*), void* context, const ChildLimits& limits,
                        ChildProcess* child, std::string* problem);
// Collects the stderr and progress of a started child until it ends, killing it once the time
// limit has passed since its start or the quiet limit since its last progress; the child is
// waited for and its pipes closed.
void WaitChildProcess(ChildProcess* child, const ChildLimits& limits, ChildResult* result);
// Kills a started child that is no longer wanted and waits for it.
void StopChildProcess(ChildProcess* child);
// Whether a started child has ended; it is left to WaitChildProcess to collect.
bool ChildProcessEnded(const ChildProcess& child);
// The path of the running program's own executable, or empty when it cannot be had.
std::string ProgramPath();
// Makes a new folder that only this user can enter, named prefix followed by random characters:
// under TMPDIR when it is set, else in memory-backed storage (XDG_RUNTIME_DIR, /dev/shm) when that
// has bytesWanted free, else under /tmp. False with the system's reason.
bool MakePrivateFolder(const char* prefix, uint64_t bytesWanted, std::string* path,
                       std::string* problem);
