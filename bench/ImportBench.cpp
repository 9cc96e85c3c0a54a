// Large models to a picture: a wavy grid of triangles written by the benchmark itself, as an OBJ
// without normals (1.28 M triangles, and 320 k to see how the converter grows) and as a binary
// glTF with normals and indices. vorn-demo opens each straight to a PNG; f3d, when installed,
// does the same under a virtual X server started here. Wall time and peak memory of the
// programs, median of three runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double seconds = 0.0;
    double peakMB = 0.0; // the largest resident set of the program and the children it waited for
    bool   ok = false;
};

// Runs the program in folder with extra set in its environment, its output discarded and its
// errors kept in folder/errors.txt.
Run RunProgram(std::vector<std::string> args, const std::string& folder,
               std::vector<std::string> extra) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "errors.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        bool        replaced = false;
        for (const std::string& x : extra)
            replaced |= entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(*e);
    }
    for (std::string& x : extra)
        env.push_back(&x[0]);
    env.push_back(nullptr);

    Run      run;
    auto     start = std::chrono::steady_clock::now();
    fs::path previous = fs::current_path();
    fs::current_path(folder);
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
    run.peakMB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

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
struct Models {
    std::string folder;
    Models() {
        std::string pattern = (fs::temp_directory_path() / "vorn-bench-import-XXXXXX").string();
        if (!mkdtemp(&pattern[0]))
            return;
        folder = pattern;
        WriteObj(folder + "/grid320k.obj", 400);
        WriteObj(folder + "/grid1280k.obj", 800);
        WriteGlb(folder + "/grid1280k.glb", 800);
    }
    ~Models() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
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

// What the program that failed last said, for the benchmark's error.
std::string Failure(const std::string& program, const std::string& folder) {
    std::string text = program + " failed", line;
    FILE*       file = std::fopen((folder + "/errors.txt").c_str(), "r");
    char        buffer[512];
    while (file && std::fgets(buffer, sizeof buffer, file))
        line = buffer;
    if (file)
        std::fclose(file);
    line = line.substr(0, line.find('\n'));
    return line.empty() ? text : text + ": " + line;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// vorn-demo opening the model to a PNG beside f3d doing the same, when it is installed.
void ModelToPicture(benchmark::State& state, const char* file) {
    const Models&                   models = TheModels();
    std::string                     model = models.folder + "/" + file;
    bool                            f3d = access("/usr/bin/f3d", X_OK) == 0;
    static std::unique_ptr<XServer> server(f3d ? new XServer : nullptr); // one for the whole run
    std::vector<double>             ours, oursPeak, theirs, theirsPeak;
    for (auto _ : state) {
        Run run = RunProgram({VORN_DEMO_PATH, "--frames", "1", "--screenshot", "ours.png", model},
                             models.folder, {"SDL_VIDEODRIVER=offscreen"});
        if (!run.ok) {
            state.SkipWithError(Failure("vorn-demo", models.folder).c_str());
            return;
        }
        ours.push_back(run.seconds * 1e3);
        oursPeak.push_back(run.peakMB);
        if (!f3d || !server || server->display.empty())
            continue;
        run = RunProgram({"/usr/bin/f3d", "--output", "f3d.png", model}, models.folder,
                         {"DISPLAY=" + server->display});
        if (!run.ok) {
            state.SkipWithError(Failure("f3d", models.folder).c_str());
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
            Run run = RunProgram({VORN_TOOL_PATH, "convert", models.folder + "/" + file,
                                  "converted", "--name", "grid"},
                                 models.folder, {});
            if (!run.ok) {
                state.SkipWithError(Failure("vorn-tool convert", models.folder).c_str());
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
