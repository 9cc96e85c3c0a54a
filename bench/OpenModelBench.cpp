// Opening a model straight to a picture (vorn-demo MODEL, through its import child) beside the two
// steps it replaces (vorn-tool convert, then vorn-demo on the result): wall time and peak memory
// of the programs themselves, run as a user would, through Mesa offscreen. The model is the
// 75k-vertex 2CylinderEngine.glb of Debian's assimp test models.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds = 0.0;
    double cpuSeconds = 0.0; // user and system time of the program and the children it waited for
    double peakMB = 0.0;     // the largest resident set among them
    bool   ok = false;
};

// Runs the program in folder with SDL's offscreen driver and its output discarded.
Run RunProgram(std::vector<std::string> args, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    std::vector<char*> env;
    std::string        driver = "SDL_VIDEODRIVER=offscreen";
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("SDL_VIDEODRIVER=", 0) != 0)
            env.push_back(*e);
    env.push_back(&driver[0]);
    env.push_back(nullptr);

    Run      run;
    auto     start = std::chrono::steady_clock::now();
    fs::path previous = fs::current_path();
    fs::current_path(folder); // posix_spawn starts the child in the current folder
    pid_t pid = -1;
    int   spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int    status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
    run.peakMB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// A fresh scratch folder for one round, removed afterwards.
struct Scratch {
    std::string path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "vorn-bench-open-XXXXXX").string();
        if (mkdtemp(&pattern[0]))
            path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// One round of both ways; false when a program failed.
bool Round(Run* direct, Run* convert, Run* load) {
    Scratch scratch;
    *direct = RunProgram(
        {VORN_DEMO_PATH, "--frames", "1", "--screenshot", "direct.png", VORN_MODEL}, scratch.path);
    *convert = RunProgram({VORN_TOOL_PATH, "convert", VORN_MODEL, "converted", "--name", "engine"},
                          scratch.path);
    *load = RunProgram({VORN_DEMO_PATH, "--lit", "--fit", "--frames", "1", "--screenshot",
                        "../steps.png", "engine.MES", "engine.KNX"},
                       scratch.path + "/converted");
    return direct->ok && convert->ok && load->ok;
}

// Each iteration opens the model both ways; the figures are the medians over the iterations. The
// ratio is of wall time; the peak of the two steps is the larger of the two programs' peaks.
void BM_OpenModelDirectlyOrInTwoSteps(benchmark::State& state) {
    std::vector<double> direct, steps, directCpu, stepsCpu, directPeak, stepsPeak;
    for (auto _ : state) {
        Run d, c, l;
        if (!Round(&d, &c, &l)) {
            state.SkipWithError("a program failed (run the commands by hand to see why)");
            return;
        }
        direct.push_back(d.seconds * 1e3);
        steps.push_back((c.seconds + l.seconds) * 1e3);
        directCpu.push_back(d.cpuSeconds * 1e3);
        stepsCpu.push_back((c.cpuSeconds + l.cpuSeconds) * 1e3);
        directPeak.push_back(d.peakMB);
        stepsPeak.push_back(std::max(c.peakMB, l.peakMB));
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["open_ms"] = median(direct);
    state.counters["steps_ms"] = median(steps);
    state.counters["open/steps"] = median(direct) / median(steps);
    state.counters["open_cpu_ms"] = median(directCpu);
    state.counters["steps_cpu_ms"] = median(stepsCpu);
    state.counters["open_peak_MB"] = median(directPeak);
    state.counters["steps_peak_MB"] = median(stepsPeak);
}
BENCHMARK(BM_OpenModelDirectlyOrInTwoSteps)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
