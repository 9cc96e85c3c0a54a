// Process: fork and exec with output to temporary files, polling waits.
#include "Process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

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

void ApplyEnvironment(const std::vector<std::string>& env) {
    for (const std::string& entry : env) {
        size_t      equals = entry.find('=');
        std::string name = entry.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
}

} // namespace

Process::Process(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::string& folder)
    : outPath(TempPath(".out")), errPath(TempPath(".err")) {
    pid = fork();
    if (pid != 0)
        return;
    int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(outFd, 1);
    dup2(errFd, 2);
    ApplyEnvironment(env);
    if (!folder.empty() && chdir(folder.c_str()) != 0)
        _exit(126);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Asks the child to end (SIGTERM) so that it can clean up after itself (an X server removes its
// lock file and socket), and kills it when it is still there after two seconds.
void Process::Stop() {
    if (pid <= 0 || reaped)
        return;
    kill(pid, SIGTERM);
    for (int tries = 0; tries < 100 && Running(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Running()) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    reaped = true;
}

// The output files go, and so do the empty files that reserved their names.
Process::~Process() {
    Stop();
    for (const std::string* path : {&outPath, &errPath}) {
        std::remove(path->c_str());
        std::remove(path->substr(0, path->size() - 4).c_str());
    }
}

bool Process::Running() {
    if (pid <= 0 || reaped)
        return false;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == pid) {
        reaped = true;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return false;
    }
    return true;
}

ProcessResult Process::Finish(double seconds) {
    for (double waited = 0; Running() && waited < seconds; waited += 0.02)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (Running()) {
        Stop();
        status = -1;
    }
    return {status, ReadFile(outPath), ReadFile(errPath)};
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
