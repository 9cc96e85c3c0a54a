// Process: posix_spawnp with the output sent to temporary files, a pidfd to wait on without
// polling, and wait4 for the child's costs.
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A new name under /tmp for an output file: a unique name is reserved (an empty file) and the
// suffix added to it.
std::string TempPath(const char* suffix) {
    char path[] = "/tmp/vorn-process-XXXXXX";
    int  fd = mkstemp(path);
    if (fd >= 0)
        close(fd);
    return std::string(path) + suffix;
}

std::string ReadFile(const std::string& path) {
    std::ifstream     in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// This process's environment with each "NAME=value" of changes in the place of NAME, and each
// "NAME=" (or a bare "NAME") taking NAME out.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (std::none_of(changes.begin(), changes.end(),
                         [&](const std::string& c) { return NameOf(c) == NameOf(entry); }))
            entries.push_back(entry);
    }
    for (const std::string& change : changes) {
        size_t equals = change.find('=');
        if (equals != std::string::npos && equals + 1 < change.size())
            entries.push_back(change);
    }
    return entries;
}

std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

Process::Process(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& folder)
    : outPath(TempPath(".out")), errPath(TempPath(".err")) {
    std::vector<std::string>   environment = Environment(env);
    std::vector<char*>         argv = Pointers(args), envp = Pointers(environment);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    started = Now();
    int error = args.empty()
                    ? EINVAL
                    : posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid = -1;
        reaped = true;
        result.status = 127;
        result.err = "cannot start " + (args.empty() ? std::string("nothing") : args[0]) + ": " +
                     std::strerror(error) + "\n";
        return;
    }
    exitFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); // -1 before Linux 5.3
}

void Process::Reaped(int status, const rusage& usage) {
    reaped = true;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.seconds = Now() - started;
    result.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                        usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    result.peakMB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

bool Process::Running() {
    if (reaped)
        return false;
    int    status = 0;
    rusage usage{};
    pid_t  got = wait4(pid, &status, WNOHANG, &usage);
    if (got == 0)
        return true;
    if (got == pid)
        Reaped(status, usage);
    else
        reaped = true; // it cannot be waited for: as good as gone, its status unknown (-1)
    return false;
}

// Waits up to seconds for the child to end; true once it has (and has been reaped). The pidfd
// wakes the wait as the child ends, so the wall time is exact; without one, it looks every
// millisecond.
bool Process::Wait(double seconds) {
    double deadline = Now() + seconds;
    while (Running()) {
        double left = deadline - Now();
        if (left <= 0)
            return false;
        if (exitFd >= 0) {
            pollfd ended = {exitFd, POLLIN, 0};
            poll(&ended, 1, static_cast<int>(std::ceil(std::min(left, 1.0) * 1000)));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// Asks the child to end (SIGTERM) so that it can clean up after itself (an X server removes its
// lock file and socket), and kills it when it is still there after two seconds.
void Process::Stop() {
    if (pid <= 0 || reaped)
        return;
    kill(pid, SIGTERM);
    if (Wait(2.0))
        return;
    kill(pid, SIGKILL);
    int    status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid)
        Reaped(status, usage);
    reaped = true;
}

// The output files go, and so do the empty files that reserved their names.
Process::~Process() {
    Stop();
    if (exitFd >= 0)
        close(exitFd);
    for (const std::string* path : {&outPath, &errPath}) {
        std::remove(path->c_str());
        std::remove(path->substr(0, path->size() - 4).c_str());
    }
}

ProcessResult Process::Finish(double seconds) {
    if (pid <= 0)
        return result; // never started: the reason is in err
    if (!Wait(seconds)) {
        Stop();
        result.status = -1;
    }
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

// Fields 14 and 15 of /proc/<pid>/stat, after the parenthesised command name.
double Process::CpuSeconds() const {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t      close = stat.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string        field;
    long long          user = 0, system = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14)
            user = std::atoll(field.c_str());
        if (number == 15)
            system = std::atoll(field.c_str());
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

ProcessResult RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& folder, double seconds) {
    Process process(args, env, folder);
    return process.Finish(seconds);
}
