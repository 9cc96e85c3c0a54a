// Large models to a picture: a wavy grid of triangles written by the benchmark itself, as an OBJ
// without normals (1.28 M triangles, and 320 k to see how the converter grows) and as a binary
// glTF with normals and indices. vorn-demo opens each straight to a PNG; f3d, when installed,
// does the same under a virtual X server started here. Wall time and peak memory of the
// programs, median of three runs.
#include "ProgramFigures.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Height(int i, int j) {
    return 0.08 * std::sin(i * 0.05) * std::cos(j * 0.07);
}

// A grid of n by n squares, two triangles each, over [-1, 1]^2.
void WriteObj(const std::string& path, int n) {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            std::fprintf(file, "v %.6f %.6f %.6f\n", 2.0 * i / n - 1, 2.0 * j / n - 1,
                         Height(i, j));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 1, d = c + 1;
            std::fprintf(file, "f %d %d %d\nf %d %d %d\n", a, b, d, a, d, c);
        }
    std::fclose(file);
}

// The same grid as a binary glTF: positions, normals and 32-bit indices.
void WriteGlb(const std::string& path, int n) {
    size_t             vertices = size_t(n + 1) * (n + 1), indices = size_t(n) * n * 6;
    std::vector<float> data;
    data.reserve(vertices * 6);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            data.insert(data.end(),
                        {float(2.0 * i / n - 1), float(2.0 * j / n - 1), float(Height(i, j))});
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            // The surface's gradient by central differences, in grid units of 2/n.
            double dx = (Height(i + 1, j) - Height(i - 1, j)) * n / 4,
                   dy = (Height(i, j + 1) - Height(i, j - 1)) * n / 4;
            double length = std::sqrt(dx * dx + dy * dy + 1);
            data.insert(data.end(), {float(-dx / length), float(-dy / length), float(1 / length)});
        }
    std::vector<uint32_t> index;
    index.reserve(indices);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            index.insert(index.end(), {a, b, d, a, d, c});
        }
    size_t      floats = data.size() * 4, binary = floats + index.size() * 4;
    std::string json =
        R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
        R"("meshes":[{"primitives":[{"attributes":{"POSITION":0,"NORMAL":1},"indices":2}]}],)"
        R"("buffers":[{"byteLength":)" +
        std::to_string(binary) + R"(}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" +
        std::to_string(floats) + R"(,"byteStride":12},{"buffer":0,"byteOffset":)" +
        std::to_string(floats) + R"(,"byteLength":)" + std::to_string(index.size() * 4) +
        R"(}],"accessors":[{"bufferView":0,"componentType":5126,"count":)" +
        std::to_string(vertices) +
        R"(,"type":"VEC3","min":[-1,-1,-0.08],"max":[1,1,0.08]},)"
        R"({"bufferView":0,"byteOffset":)" +
        std::to_string(vertices * 12) + R"(,"componentType":5126,"count":)" +
        std::to_string(vertices) +
        R"(,"type":"VEC3"},)"
        R"({"bufferView":1,"componentType":5125,"count":)" +
        std::to_string(index.size()) + R"(,"type":"SCALAR"}]})";
    while (json.size() % 4)
        json += ' ';
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    auto word = [&](uint32_t w) { std::fwrite(&w, 4, 1, file); };
    word(0x46546C67); // "glTF"
    word(2);
    word(uint32_t(12 + 8 + json.size() + 8 + binary));
    word(uint32_t(json.size()));
    word(0x4E4F534A); // "JSON"
    std::fwrite(json.data(), 1, json.size(), file);
    word(uint32_t(binary));
    word(0x004E4942); // "BIN"
    std::fwrite(data.data(), 4, data.size(), file);
    std::fwrite(index.data(), 4, index.size(), file);
    std::fclose(file);
}

// The scratch folder with the models, made once and removed at exit.
struct Models : TempFolder {
    Models() : TempFolder("vorn-bench-import") {
        if (path.empty())
            return;
        WriteObj(path + "/grid320k.obj", 400);
        WriteObj(path + "/grid1280k.obj", 800);
        WriteGlb(path + "/grid1280k.glb", 800);
    }
};

const Models& TheModels() {
    static Models models;
    return models;
}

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

// The last line that the program that failed wrote on stderr, for the benchmark's error.
std::string Failure(const std::string& program, const ProcessResult& run) {
    std::string text = program + " failed", errors = run.err;
    while (!errors.empty() && errors.back() == '\n')
        errors.pop_back();
    std::string line = errors.substr(errors.find_last_of('\n') + 1);
    return line.empty() ? text : text + ": " + line;
}

// vorn-demo opening the model to a PNG beside f3d doing the same, when it is installed.
void ModelToPicture(benchmark::State& state, const char* file) {
    const Models&                   models = TheModels();
    std::string                     model = models.path + "/" + file;
    bool                            f3d = access("/usr/bin/f3d", X_OK) == 0;
    static std::unique_ptr<XServer> server(f3d ? new XServer : nullptr); // one for the whole run
    std::vector<double>             ours, oursPeak, theirs, theirsPeak;
    for (auto _ : state) {
        ProcessResult run =
            RunProcess({VORN_DEMO_PATH, "--frames", "1", "--screenshot", "ours.png", model},
                       {"SDL_VIDEODRIVER=offscreen"}, models.path, programSeconds);
        if (run.status != 0) {
            state.SkipWithError(Failure("vorn-demo", run).c_str());
            return;
        }
        ours.push_back(run.seconds * 1e3);
        oursPeak.push_back(run.peakMB);
        if (!f3d || !server || server->display.empty())
            continue;
        run = RunProcess({"/usr/bin/f3d", "--output", "f3d.png", model},
                         {"DISPLAY=" + server->display}, models.path, programSeconds);
        if (run.status != 0) {
            state.SkipWithError(Failure("f3d", run).c_str());
            return;
        }
        theirs.push_back(run.seconds * 1e3);
        theirsPeak.push_back(run.peakMB);
    }
    state.counters["time_ours_ms"] = Median(ours);
    state.counters["peak_ours_MB"] = Median(oursPeak);
    if (!theirs.empty()) {
        state.counters["time_f3d_ms"] = Median(theirs);
        state.counters["peak_f3d_MB"] = Median(theirsPeak);
        state.counters["time_ours/time_f3d"] = Median(ours) / Median(theirs);
        state.counters["peak_ours/peak_f3d"] = Median(oursPeak) / Median(theirsPeak);
    }
}
BENCHMARK_CAPTURE(ModelToPicture, obj_1280k_triangles, "grid1280k.obj")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ModelToPicture, glb_1280k_triangles, "grid1280k.glb")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// vorn-tool convert on the OBJ grid of 1.28 M triangles beside the one of 320 k: four times the
// triangles should cost at most 4.4 times the time.
void BM_ConvertGrowth(benchmark::State& state) {
    const Models&       models = TheModels();
    std::vector<double> small, big;
    for (auto _ : state) {
        for (auto [file, times] :
             {std::pair<const char*, std::vector<double>*>{"grid320k.obj", &small},
              {"grid1280k.obj", &big}}) {
            ProcessResult run = RunProcess({VORN_TOOL_PATH, "convert", models.path + "/" + file,
                                            "converted", "--name", "grid"},
                                           {}, models.path, programSeconds);
            if (run.status != 0) {
                state.SkipWithError(Failure("vorn-tool convert", run).c_str());
                return;
            }
            times->push_back(run.seconds * 1e3);
        }
    }
    state.counters["convert_1280k_ms"] = Median(big);
    state.counters["convert_320k_ms"] = Median(small);
    state.counters["convert_1280k/convert_320k"] = Median(big) / Median(small);
}
BENCHMARK(BM_ConvertGrowth)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
