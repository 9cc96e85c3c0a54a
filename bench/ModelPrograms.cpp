// The runs of vorn-demo and f3d on a model to a picture.
#include "ModelPrograms.h"

#include "ProgramFigures.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

extern char** environ;

namespace {

// A virtual X server for f3d, on a display it picks itself; stopped at exit.
struct XServer {
    pid_t       pid = -1;
    std::string display;
    XServer() {
        int ends[2];
        if (access("/usr/bin/Xvfb", X_OK) != 0 || pipe(ends) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        char* argv[] = {const_cast<char*>("/usr/bin/Xvfb"),
                        const_cast<char*>("-displayfd"),
                        const_cast<char*>("3"),
                        const_cast<char*>("-screen"),
                        const_cast<char*>("0"),
                        const_cast<char*>("1024x768x24"),
                        nullptr};
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        char    number[16] = {};
        ssize_t got = read(ends[0], number, sizeof number - 1);
        close(ends[0]);
        if (got > 0)
            display = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    ~XServer() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// f3d's X server when f3d is installed, started at the first call; null without f3d.
const XServer* F3dServer() {
    static std::unique_ptr<XServer> server(access("/usr/bin/f3d", X_OK) == 0 ? new XServer
                                                                             : nullptr);
    return server.get();
}

} // namespace

bool F3dReady() {
    return F3dServer() && !F3dServer()->display.empty();
}

bool ModelToPictureRun(const std::string& model, const std::string& folder, bool withF3d,
                       ProgramRuns* ours, ProgramRuns* f3d, std::string* error) {
    ProcessResult run =
        RunProcess({VORN_DEMO_PATH, "--frames", "1", "--screenshot", "ours.png", model},
                   {"SDL_VIDEODRIVER=offscreen"}, folder, programSeconds);
    if (run.status != 0) {
        *error = Failure("vorn-demo", run);
        return false;
    }
    ours->milliseconds.push_back(run.seconds * 1e3);
    ours->peakMB.push_back(run.peakMB);
    if (!withF3d || !F3dReady())
        return true;
    // f3d under the virtual X server now and then ends at once without a word (about one run in
    // ten on a busy machine): such a run is tried again, twice at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        run = RunProcess({"/usr/bin/f3d", "--output", "f3d.png", model},
                         {"DISPLAY=" + F3dServer()->display}, folder, programSeconds);
        if (run.status == 0 || !run.err.empty())
            break;
    }
    if (run.status != 0) {
        *error = Failure("f3d", run);
        return false;
    }
    f3d->milliseconds.push_back(run.seconds * 1e3);
    f3d->peakMB.push_back(run.peakMB);
    return true;
}

std::string Failure(const std::string& program, const ProcessResult& run) {
    std::string text = program + " failed", errors = run.err;
    while (!errors.empty() && errors.back() == '\n')
        errors.pop_back();
    std::string line = errors.substr(errors.find_last_of('\n') + 1);
    return line.empty() ? text : text + ": " + line;
}
