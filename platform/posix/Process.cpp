// Child processes and private folders on POSIX: fork (then exec, or a function of this program)
// with setrlimit, pipes for stderr and stdout (its progress) read while waiting, SIGKILL at the
// time limit or after too long without progress; mkdtemp for the folders.
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const size_t maxErrorOutput = 64 * 1024;
const size_t maxProgressLine = 4096; // longer lines are cut

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// In the new process, before it execs or runs its function: only calls that are safe there.
void LimitChild(const ChildLimits& limits, int errorPipe, int progressPipe, pid_t parent) {
#ifdef __linux__
    // The parent enforces the time limit, so the child does not outlive it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
#endif
    if (limits.memoryBytes > 0) {
        rlimit memory = {static_cast<rlim_t>(limits.memoryBytes),
                         static_cast<rlim_t>(limits.memoryBytes)};
        setrlimit(RLIMIT_AS, &memory);
    }
    rlimit noCore = {0, 0}; // a crashing importer leaves no core file behind
    setrlimit(RLIMIT_CORE, &noCore);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0)
        dup2(null, STDIN_FILENO);
    dup2(progressPipe, STDOUT_FILENO);
    dup2(errorPipe, STDERR_FILENO);
    for (int end : {errorPipe, progressPipe}) { // a child that closes stderr closes the pipe
        if (end != STDOUT_FILENO && end != STDERR_FILENO)
            close(end);
    }
}

// Forks with pipes for the child's stderr and stdout; in the child, run(context) never returns.
bool Fork(void (*run)(void*), void* context, const ChildLimits& limits, ChildProcess* child,
          std::string* problem) {
    *child = ChildProcess();
    int errorEnds[2], progressEnds[2];
    if (pipe2(errorEnds, O_CLOEXEC) != 0) {
        *problem = std::strerror(errno);
        return false;
    }
    if (pipe2(progressEnds, O_CLOEXEC) != 0) {
        *problem = std::strerror(errno);
        close(errorEnds[0]), close(errorEnds[1]);
        return false;
    }
    double started = Now();
    pid_t  parent = getpid();
    pid_t  pid = fork();
    if (pid == 0) {
        close(errorEnds[0]), close(progressEnds[0]);
        LimitChild(limits, errorEnds[1], progressEnds[1], parent);
        run(context);
        _exit(127);
    }
    close(errorEnds[1]), close(progressEnds[1]);
    if (pid < 0) {
        *problem = std::strerror(errno);
        close(errorEnds[0]), close(progressEnds[0]);
        return false;
    }
    child->id = pid, child->errorPipe = errorEnds[0], child->progressPipe = progressEnds[0];
    child->started = child->progressed = started;
    return true;
}

void Exec(void* argv) {
    char* const* args = static_cast<char* const*>(argv);
    execv(args[0], args);
}

struct Function {
    int (*function)(void*);
    void* context;
};

// The function's result is the exit code; _exit leaves the parent's buffers and exit handlers to
// the parent.
void Call(void* function) {
    Function* call = static_cast<Function*>(function);
    int       code = call->function(call->context);
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

// Takes what the child wrote on stdout: each whole line that differs from the last is progress.
void TakeProgress(ChildProcess* child, const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n') {
            if (child->progressPart.size() < maxProgressLine)
                child->progressPart += bytes[i];
            continue;
        }
        if (child->progressPart != child->progress) {
            child->progress.swap(child->progressPart);
            child->progressed = Now();
        }
        child->progressPart.clear();
    }
}

// Waits up to ms for either of the child's pipes and reads what is there; a pipe counts as closed
// at its end. True when something was read.
bool ReadSome(ChildProcess* child, int ms) {
    pollfd waits[2] = {{child->pipeOpen ? child->errorPipe : -1, POLLIN, 0},
                       {child->progressOpen ? child->progressPipe : -1, POLLIN, 0}};
    if (poll(waits, 2, ms) <= 0)
        return false;
    bool took = false;
    char buffer[4096];
    if (waits[0].revents) {
        ssize_t got = ::read(child->errorPipe, buffer, sizeof buffer);
        if (got > 0 && child->errorOutput.size() < maxErrorOutput)
            child->errorOutput.append(buffer, static_cast<size_t>(got));
        else if (got <= 0)
            child->pipeOpen = false;
        took = took || got > 0;
    }
    if (waits[1].revents) {
        ssize_t got = ::read(child->progressPipe, buffer, sizeof buffer);
        if (got > 0)
            TakeProgress(child, buffer, static_cast<size_t>(got));
        else
            child->progressOpen = false;
        took = took || got > 0;
    }
    return took;
}

bool AnyPipeOpen(const ChildProcess& child) {
    return child.pipeOpen || child.progressOpen;
}

// One look at the child: what waits in its pipes is read (waiting up to ms for it), then whether
// it has ended (status) or run out of time. Done when it has ended; TimedOut past the time limit,
// Stalled past the quiet limit since its last progress.
enum Look { Running, Done, TimedOut, Stalled };

Look LookAt(ChildProcess* child, const ChildLimits& limits, int ms, int* status) {
    pid_t done = waitpid(child->id, status, WNOHANG);
    if (done == child->id) { // what it wrote before it ended may still wait in the pipes
        while (AnyPipeOpen(*child) && ReadSome(child, 0)) {
        }
        return Done;
    }
    if (AnyPipeOpen(*child)) // progress made while nobody looked counts before the limits
        ReadSome(child, 0);
    double now = Now(), left = 1.0;
    if (limits.seconds > 0.0) {
        double timeLeft = child->started + limits.seconds - now;
        if (timeLeft <= 0.0)
            return TimedOut;
        left = std::min(left, timeLeft);
    }
    if (limits.quietSeconds > 0.0) {
        double quietLeft = child->progressed + limits.quietSeconds - now;
        if (quietLeft <= 0.0)
            return Stalled;
        left = std::min(left, quietLeft);
    }
    if (AnyPipeOpen(*child))
        ReadSome(child, std::min(ms, static_cast<int>(left * 1000.0) + 1));
    return Running;
}

// Reads what the child writes until it ends or a limit stops it.
Look Collect(ChildProcess* child, const ChildLimits& limits, int* status) {
    int pause = 500; // microseconds between looks once the pipe has closed
    for (;;) {
        Look look = LookAt(child, limits, 100, status);
        if (look != Running)
            return look;
        if (!AnyPipeOpen(*child)) { // the pipes close as the child ends, or it lives on without
            usleep(pause);
            pause = std::min(pause * 2, 20000);
        }
    }
}

void ClosePipes(ChildProcess* child) {
    close(child->errorPipe);
    close(child->progressPipe);
}

// The outcome of a child that ended (or was killed at a limit), collected; its pipes closed.
void Finish(ChildProcess* child, Look look, int status, ChildResult* result) {
    *result = ChildResult();
    if (look != Done) {
        kill(child->id, SIGKILL);
        waitpid(child->id, &status, 0);
        result->outcome = look == Stalled ? ChildStalled : ChildTimedOut;
    } else if (WIFSIGNALED(status)) {
        result->outcome = ChildSignalled;
        const char* name = strsignal(WTERMSIG(status));
        result->signalName = name ? name : "signal " + std::to_string(WTERMSIG(status));
    } else {
        result->outcome = ChildExited;
        result->code = WEXITSTATUS(status);
    }
    result->errorOutput = std::move(child->errorOutput);
    ClosePipes(child);
    *child = ChildProcess();
}

// Where private folders go. Files there never reach a disk: writing and reading them back is
// copying memory, without the file system's journal and write-back.
std::string TemporaryBase(uint64_t bytesWanted) {
    const char* chosen = std::getenv("TMPDIR");
    if (chosen && *chosen)
        return chosen;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    for (const char* memory : {runtime, "/dev/shm"}) {
        struct statvfs space;
        if (memory && *memory && access(memory, W_OK | X_OK) == 0 && statvfs(memory, &space) == 0 &&
            uint64_t(space.f_bavail) * space.f_frsize >= bytesWanted)
            return memory;
    }
    return "/tmp";
}

} // namespace

bool StartChildProcess(const std::vector<std::string>& args, const ChildLimits& limits,
                       ChildProcess* child, std::string* problem) {
    if (args.empty()) {
        *problem = "no program";
        return false;
    }
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return Fork(Exec, argv.data(), limits, child, problem);
}

bool RunChildProcess(const std::vector<std::string>& args, const ChildLimits& limits,
                     ChildResult* result) {
    *result = ChildResult();
    ChildProcess child;
    if (!StartChildProcess(args, limits, &child, &result->errorOutput))
        return false;
    WaitChildProcess(&child, limits, result);
    return true;
}

bool PollChildProcess(ChildProcess* child, const ChildLimits& limits, ChildResult* result) {
    int  status = 0;
    Look look = LookAt(child, limits, 0, &status);
    if (look == Running)
        return false;
    Finish(child, look, status, result);
    return true;
}

double ChildProcessSeconds(const ChildProcess& child) {
    return child.id > 0 ? Now() - child.started : 0.0;
}

bool StartChildFunction(int (*function)(void*), void* context, const ChildLimits& limits,
                        ChildProcess* child, std::string* problem) {
    Function call = {function, context};
    return Fork(Call, &call, limits, child, problem);
}

void WaitChildProcess(ChildProcess* child, const ChildLimits& limits, ChildResult* result) {
    int  status = 0;
    Look look = Collect(child, limits, &status);
    Finish(child, look, status, result);
}

void StopChildProcess(ChildProcess* child) {
    if (child->id <= 0)
        return;
    kill(child->id, SIGKILL);
    waitpid(child->id, nullptr, 0);
    ClosePipes(child);
    *child = ChildProcess();
}

bool ChildProcessEnded(const ChildProcess& child) {
    siginfo_t info;
    info.si_pid = 0;
    return child.id <= 0 ||
           waitid(P_PID, static_cast<id_t>(child.id), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

std::string ProgramPath() {
    char    path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}

bool MakePrivateFolder(const char* prefix, uint64_t bytesWanted, std::string* path,
                       std::string* problem) {
    std::string       base = TemporaryBase(bytesWanted);
    std::string       pattern = base + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) { // mode 0700
        *problem = pattern + ": " + std::strerror(errno);
        return false;
    }
    *path = name.data();
    return true;
}
