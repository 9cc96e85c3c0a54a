// RunTool: fork and exec with stdout and stderr sent to files.
#include "RunTool.h"

#include "support/TempFile.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fcntl.h>

ToolResult RunTool(const std::vector<std::string>& args, long fileSizeLimit) {
    TempFile out(".out"), err(".err");
    pid_t    child = fork();
    if (child == 0) {
        int outFd = open(out.Path(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int errFd = open(err.Path(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (fileSizeLimit >= 0) {
            std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the program
            rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VORN_TOOL_PATH));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(VORN_TOOL_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    auto text = [](const TempFile& file) {
        auto bytes = file.ReadAll();
        return std::string(bytes.begin(), bytes.end());
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
}
