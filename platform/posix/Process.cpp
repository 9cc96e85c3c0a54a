// Child processes and private folders on POSIX: fork (then exec, or a function of this program)
// with setrlimit, a pipe for stderr read while waiting, SIGKILL at the time limit; mkdtemp for
// the folders.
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

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// In the new process, before it execs or runs its function: only calls that are safe there.
void LimitChild(const ChildLimits& limits, int errorPipe, pid_t parent) {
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
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
    }
    dup2(errorPipe, STDERR_FILENO);
    if (errorPipe != STDERR_FILENO) // a child that closes its stderr closes the pipe
        close(errorPipe);
}

// Forks with a pipe for the child's stderr; in the child, run(context) never returns.
bool Fork(void (*run)(void*), void* context, const ChildLimits& limits, ChildProcess* child,
          std::string* problem) {
    *child = ChildProcess();
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        *problem = std::strerror(errno);
        return false;
    }
    double started = Now();
    pid_t  parent = getpid();
    pid_t  pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        LimitChild(limits, pipeEnds[1], parent);
        run(context);
        _exit(127);
    }
    close(pipeEnds[1]);
    if (pid < 0) {
        *problem = std::strerror(errno);
        close(pipeEnds[0]);
        return false;
    }
    child->id = pid, child->errorPipe = pipeEnds[0], child->started = started;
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
    std::fflush(stderr);
    _exit(code);
}

// Waits up to ms for the child's stderr and reads what is there; the pipe counts as closed at its
// end. True when something was read.
bool ReadSome(ChildProcess* child, int ms) {
    pollfd wait = {child->errorPipe, POLLIN, 0};
    if (poll(&wait, 1, ms) <= 0)
        return false;
    char    buffer[4096];
    ssize_t got = read(child->errorPipe, buffer, sizeof buffer);
    if (got > 0 && child->errorOutput.size() < maxErrorOutput)
        child->errorOutput.append(buffer, static_cast<size_t>(got));
    else if (got == 0)
        child->pipeOpen = false;
    return got > 0;
}

// One look at the child: what waits in its pipe is read (waiting up to ms for it), then whether it
// has ended (status) or run out of time. Done when it has ended; TimedOut past the time limit.
enum Look { Running, Done, TimedOut };

Look LookAt(ChildProcess* child, const ChildLimits& limits, int ms, int* status) {
    pid_t done = waitpid(child->id, status, WNOHANG);
    if (done == child->id) { // what it wrote before it ended may still wait in the pipe
        while (child->pipeOpen && ReadSome(child, 0)) {
        }
        return Done;
    }
    double deadline = limits.seconds > 0.0 ? child->started + limits.seconds : 0.0;
    double left = deadline > 0.0 ? deadline - Now() : 1.0;
    if (left <= 0.0)
        return TimedOut;
    if (child->pipeOpen)
        ReadSome(child, std::min(ms, static_cast<int>(left * 1000.0) + 1));
    return Running;
}

// Reads what the child writes on stderr until it ends or the time runs out; true when it ended.
bool Collect(ChildProcess* child, const ChildLimits& limits, int* status) {
    int pause = 500; // microseconds between looks once the pipe has closed
    for (;;) {
        Look look = LookAt(child, limits, 100, status);
        if (look != Running)
            return look == Done;
        if (!child->pipeOpen) { // the pipe closes as the child ends, or it lives on without it
            usleep(pause);
            pause = std::min(pause * 2, 20000);
        }
    }
}

// The outcome of a child that ended (or was killed at the time limit), collected; its pipe closed.
void Finish(ChildProcess* child, bool ended, int status, ChildResult* result) {
    *result = ChildResult();
    if (!ended) {
        kill(child->id, SIGKILL);
        waitpid(child->id, &status, 0);
        result->outcome = ChildTimedOut;
    } else if (WIFSIGNALED(status)) {
        result->outcome = ChildSignalled;
        const char* name = strsignal(WTERMSIG(status));
        result->signalName = name ? name : "signal " + std::to_string(WTERMSIG(status));
    } else {
        result->outcome = ChildExited;
        result->code = WEXITSTATUS(status);
    }
    result->errorOutput = std::move(child->errorOutput);
    close(child->errorPipe);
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
    Finish(child, look == Done, status, result);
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
    bool ended = Collect(child, limits, &status);
    Finish(child, ended, status, result);
}

void StopChildProcess(ChildProcess* child) {
    if (child->id <= 0)
        return;
    kill(child->id, SIGKILL);
    waitpid(child->id, nullptr, 0);
    close(child->errorPipe);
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
