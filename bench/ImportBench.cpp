// Large models to a picture: a wavy grid of triangles written by the benchmark itself, as an OBJ
// without normals (1.28 M triangles, and 320 k to see how the converter grows) and as a binary
// glTF with normals and indices. vorn-demo opens each straight to a PNG; f3d, when installed,
// does the same under a virtual X server started here. Wall time and peak memory of the
// programs, median of three runs.
#include "GridModels.h"
#include "ModelPrograms.h"
#include "ProgramFigures.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// The scratch folder with the models, made once and removed at exit.
struct Models : TempFolder {
    Models() : TempFolder("vorn-bench-import") {
        if (path.empty())
            return;
        WriteGridObj(path + "/grid320k.obj", 400);
        WriteGridObj(path + "/grid1280k.obj", 800);
        WriteGridGlb(path + "/grid1280k.glb", 800);
    }
};

const Models& TheModels() {
    static Models models;
    return models;
}

// vorn-demo opening the model to a PNG beside f3d doing the same, when it is installed.
void ModelToPicture(benchmark::State& state, const char* file) {
    const Models& models = TheModels();
    ProgramRuns   ours, theirs;
    std::string   error;
    for (auto _ : state) {
        if (!ModelToPictureRun(models.path + "/" + file, models.path, true, &ours, &theirs,
                               &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["time_ours_ms"] = Median(ours.milliseconds);
    state.counters["peak_ours_MB"] = Median(ours.peakMB);
    if (!theirs.milliseconds.empty()) {
        state.counters["time_f3d_ms"] = Median(theirs.milliseconds);
        state.counters["peak_f3d_MB"] = Median(theirs.peakMB);
        state.counters["time_ours/time_f3d"] =
            Median(ours.milliseconds) / Median(theirs.milliseconds);
        state.counters["peak_ours/peak_f3d"] = Median(ours.peakMB) / Median(theirs.peakMB);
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
