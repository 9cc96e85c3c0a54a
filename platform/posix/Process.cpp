// Child processes and private folders on POSIX: fork and exec with setrlimit, a pipe for stderr
// read while waiting, SIGKILL at the time limit; mkdtemp for the folders.
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const size_t maxErrorOutput = 64 * 1024;

double Now() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

// In the new process, between fork and exec: only calls that are safe there.
[[noreturn]] void StartChild(char* const* argv, const ChildLimits& limits, int errorPipe) {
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
    execv(argv[0], argv);
    _exit(127);
}

// Reads what the child writes on stderr until it ends or the time runs out; true when it ended.
bool Collect(pid_t pid, int errorPipe, const ChildLimits& limits, ChildResult* result,
             int* status) {
    double deadline = limits.seconds > 0.0 ? Now() + limits.seconds : 0.0;
    bool   open = true;
    for (;;) {
        pid_t done = waitpid(pid, status, open ? WNOHANG : 0);
        if (done == pid)
            return true;
        double left = deadline > 0.0 ? deadline - Now() : 1.0;
        if (left <= 0.0)
            return false;
        if (!open) { // the pipe is closed but the child lives on: poll its end
            usleep(20000);
            continue;
        }
        pollfd wait = {errorPipe, POLLIN, 0};
        int    ms = static_cast<int>(std::min(left, 0.1) * 1000.0) + 1;
        if (poll(&wait, 1, ms) > 0) {
            char    buffer[4096];
            ssize_t got = read(errorPipe, buffer, sizeof buffer);
            if (got > 0 && result->errorOutput.size() < maxErrorOutput)
                result->errorOutput.append(buffer, static_cast<size_t>(got));
            else if (got == 0)
                open = false;
        }
    }
}

} // namespace

bool RunChildProcess(const std::vector<std::string>& args, const ChildLimits& limits,
                     ChildResult* result) {
    *result = ChildResult();
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (args.empty() || pipe2(pipeEnds, O_CLOEXEC) != 0) {
        result->errorOutput = args.empty() ? "no program" : std::strerror(errno);
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        fcntl(pipeEnds[1], F_SETFD, 0);
        StartChild(argv.data(), limits, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    if (pid < 0) {
        result->errorOutput = std::strerror(errno);
        close(pipeEnds[0]);
        return false;
    }
    int status = 0;
    if (!Collect(pid, pipeEnds[0], limits, result, &status)) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        result->outcome = ChildTimedOut;
    } else if (WIFSIGNALED(status)) {
        result->outcome = ChildSignalled;
        const char* name = strsignal(WTERMSIG(status));
        result->signalName = name ? name : "signal " + std::to_string(WTERMSIG(status));
    } else {
        result->outcome = ChildExited;
        result->code = WEXITSTATUS(status);
    }
    close(pipeEnds[0]);
    return true;
}

std::string ProgramPath() {
    char    path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    return std::string(path, static_cast<size_t>(length));
}

bool MakePrivateFolder(const char* prefix, std::string* path, std::string* problem) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) { // mode 0700
        *problem = pattern + ": " + std::strerror(errno);
        return false;
    }
    *path = name.data();
    return true;
}
