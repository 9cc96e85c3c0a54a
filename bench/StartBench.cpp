// Start-up: whole programs timed from launch to exit, with their peak resident memory, each run
// in turn with its reference (five times for a first frame, whose runs take about 0.1 s each,
// three for a model) and reported as the median, with the spread of the runs.
//  - vorn-demo drawing one frame of the sample, beside vorn_first_triangle (the same window and
//    context, one triangle): the floor that the driver sets. Without and with a screenshot.
//  - A model to a picture: 2CylinderEngine.glb from assimp's test models made into an 800x600 PNG
//    by vorn-tool convert and vorn-demo, beside f3d --output; both draw through Mesa on one Xvfb
//    display. Skipped, with a note in the report, when f3d, Xvfb or the model is missing.
#include "ProgramFigures.h"
#include "support/Process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The commands that take the model to a picture: vorn-demo opens it directly.
std::vector<std::vector<std::string>> ModelCommands(const std::string& model,
                                                    const std::string& folder) {
    return {{VORN_DEMO, "--frames", "1", "--screenshot", folder + "/vorn.png", model}};
}

// The commands one after the other: their wall times added, the largest of their peaks.
// The status is the first failure's, or 0.
ProcessResult RunCommands(const std::vector<std::vector<std::string>>& commands,
                          const std::string& folder, const std::vector<std::string>& variables) {
    ProcessResult total;
    total.status = 0;
    for (const auto& command : commands) {
        ProcessResult one = RunProcess(command, variables, folder, programSeconds);
        total.seconds += one.seconds;
        total.peakMB = std::max(total.peakMB, one.peakMB);
        if (total.status == 0)
            total.status = one.status;
    }
    return total;
}

double Spread(const std::vector<double>& values) {
    auto [low, high] = std::minmax_element(values.begin(), values.end());
    return *high - *low;
}

// Runs ours and the reference in turn, runs times, and sets the counters: NAME_ms, NAME_spread_ms
// and rss_NAME_MiB for each, and the ratios of the medians.
bool Compare(benchmark::State& state, int runs, const std::string& ours, const std::string& theirs,
             const std::function<ProcessResult()>& runOurs,
             const std::function<ProcessResult()>& runTheirs) {
    std::vector<double> oursTime, theirsTime, oursMemory, theirsMemory;
    for (int i = 0; i < runs; ++i) {
        ProcessResult a = runOurs(), b = runTheirs();
        if (a.status != 0 || b.status != 0) {
            state.SkipWithError(((a.status != 0 ? ours : theirs) + " failed").c_str());
            return false;
        }
        oursTime.push_back(a.seconds), oursMemory.push_back(a.peakMB);
        theirsTime.push_back(b.seconds), theirsMemory.push_back(b.peakMB);
    }
    state.counters[ours + "_ms"] = 1000 * Median(oursTime);
    state.counters[ours + "_spread_ms"] = 1000 * Spread(oursTime);
    state.counters[theirs + "_ms"] = 1000 * Median(theirsTime);
    state.counters[theirs + "_spread_ms"] = 1000 * Spread(theirsTime);
    state.counters[ours + "/" + theirs] = Median(oursTime) / Median(theirsTime);
    state.counters["rss_" + ours + "_MiB"] = Median(oursMemory);
    state.counters["rss_" + theirs + "_MiB"] = Median(theirsMemory);
    state.counters["rss_" + ours + "/rss_" + theirs] = Median(oursMemory) / Median(theirsMemory);
    return true;
}

void BM_FirstFrame(benchmark::State& state) {
    bool        screenshot = state.range(0) != 0;
    std::string folder = fs::temp_directory_path() / "vorn-bench-start";
    fs::create_directories(folder);
    std::vector<std::string> demo = {VORN_DEMO, "--frames", "1", "--at", "0"};
    std::vector<std::string> minimal = {VORN_FIRST_TRIANGLE};
    if (screenshot) {
        demo.insert(demo.end(), {"--screenshot", folder + "/demo.png"});
        minimal.insert(minimal.end(), {"--screenshot", folder + "/minimal.png"});
    }
    std::vector<std::string> offscreen = {"SDL_VIDEODRIVER=offscreen"};
    for (auto _ : state) {
        Compare(
            state, 5, "demo", "floor",
            [&] { return RunProcess(demo, offscreen, VORN_SAMPLE_DIR, programSeconds); },
            [&] { return RunProcess(minimal, offscreen, VORN_SAMPLE_DIR, programSeconds); });
    }
    state.SetLabel(screenshot ? "sample, one frame and a screenshot, Mesa offscreen"
                              : "sample, time to a first frame, Mesa offscreen");
    fs::remove_all(folder);
}
BENCHMARK(BM_FirstFrame)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// An X server of our own, for programs that need one. Other programs on the machine may start
// and stop servers on the low display numbers at the same time, so it tries numbers from 90 on
// (offset by the process) and takes the first one where the server reports itself ready. The
// server writes its number again whenever it resets, and stops when it cannot: it runs without
// resets, and its pipe stays open while it runs.
struct VirtualDisplay {
    pid_t       server = 0;
    int         readiness = -1; // the pipe's end that the server's number comes through
    std::string name;

    bool Start() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            int number = 90 + (getpid() + attempt) % 100;
            if (TryDisplay(number)) {
                name = ":" + std::to_string(number);
                return true;
            }
        }
        return false;
    }

    // Starts the server on display number; true once it wrote that it is ready.
    bool TryDisplay(int number) {
        int channel[2];
        if (pipe(channel) != 0)
            return false;
        std::string display = ":" + std::to_string(number), fd = std::to_string(channel[1]);
        const char* argv[] = {"Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen",
                              "0",    "1024x768x24",   "-nolisten",  "tcp",      "-noreset",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, channel[0]);
        bool spawned = posix_spawnp(&server, "Xvfb", &actions, nullptr,
                                    const_cast<char* const*>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(channel[1]);
        readiness = channel[0];
        char    ready[16] = {};
        ssize_t got = spawned ? read(readiness, ready, sizeof ready - 1) : 0;
        if (got > 0 && std::atoi(ready) == number)
            return true;
        Stop();
        return false;
    }

    void Stop() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        if (readiness >= 0)
            close(readiness);
        server = 0;
        readiness = -1;
    }
    ~VirtualDisplay() { Stop(); }
};

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    for (size_t start = 0; start <= folders.size();) {
        size_t          end = std::min(folders.find(':', start), folders.size());
        fs::path        candidate = fs::path(folders.substr(start, end - start)) / program;
        std::error_code error;
        if (fs::exists(candidate, error) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string FindModel(const std::string& name) {
    std::error_code error;
    for (fs::recursive_directory_iterator it("/usr/share/assimp/models", error), end;
         !error && it != end; it.increment(error))
        if (it->path().filename() == name)
            return it->path().string();
    return "";
}

void BM_ModelToPicture(benchmark::State& state) {
    std::string    model = FindModel("2CylinderEngine.glb");
    std::string    missing = !OnPath("f3d")    ? "f3d is not installed"
                             : !OnPath("Xvfb") ? "Xvfb is not installed"
                             : model.empty() ? "2CylinderEngine.glb (assimp-testmodels) is missing"
                                             : "";
    VirtualDisplay display;
    if (missing.empty() && !display.Start())
        missing = "Xvfb did not start";
    std::string folder = fs::temp_directory_path() / "vorn-bench-model";
    for (auto _ : state) {
        if (!missing.empty())
            continue;
        fs::create_directories(folder);
        std::vector<std::string> onDisplay = {"DISPLAY=" + display.name, "SDL_VIDEODRIVER="};
        std::vector<std::string> f3d = {"f3d", "--output=" + folder + "/f3d.png",
                                        "--resolution=800,600", model};
        Compare(
            state, 3, "ours", "f3d",
            [&] { return RunCommands(ModelCommands(model, folder), folder, onDisplay); },
            [&] { return RunProcess(f3d, onDisplay, folder, programSeconds); });
    }
    state.SetLabel(missing.empty() ? "2CylinderEngine.glb to an 800x600 PNG, Mesa on Xvfb"
                                   : "skipped: " + missing);
    fs::remove_all(folder);
}
BENCHMARK(BM_ModelToPicture)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
