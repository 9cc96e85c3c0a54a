// The largest models people have, to a picture: wavy grids of 2.5 M and 10 M triangles written by
// the benchmark itself as binary STL, binary PLY and OBJ, each opened straight to a PNG by
// vorn-demo beside f3d (when installed, under a virtual X server); and a 40 M-triangle STL for
// vorn-demo alone, to show how the time grows. Wall time and peak memory of the programs, median
// of three runs; each model is written when its benchmark starts and removed when it ends, in a
// scratch folder on disk (the 40 M STL takes 2 GB).
#include "GridModels.h"
#include "ModelPrograms.h"
#include "ProgramFigures.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

const TempFolder& Scratch() {
    static TempFolder folder("vorn-bench-large");
    return folder;
}

// The median time of each model opened so far, for the growth to the largest.
std::map<std::string, double>& MedianTimes() {
    static std::map<std::string, double> times;
    return times;
}

bool WriteGrid(const std::string& path, int n) {
    std::string extension = path.substr(path.rfind('.'));
    return extension == ".stl"   ? WriteGridStl(path, n)
           : extension == ".ply" ? WriteGridPly(path, n)
                                 : WriteGridObj(path, n);
}

// vorn-demo, and f3d when withF3d, opening a grid of n by n squares from file to a PNG. With
// grownFrom, also the time against that model's (opened earlier in the run).
void LargeModelToPicture(benchmark::State& state, const char* file, int n, bool withF3d,
                         const char* grownFrom) {
    const std::string folder = Scratch().path, model = folder + "/" + file;
    if (folder.empty() || !WriteGrid(model, n)) {
        state.SkipWithError(("cannot write " + model).c_str());
        return;
    }
    ProgramRuns ours, theirs;
    std::string error;
    for (auto _ : state) {
        if (!ModelToPictureRun(model, folder, withF3d, &ours, &theirs, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    std::remove(model.c_str());
    if (ours.milliseconds.empty())
        return;
    double time = Median(ours.milliseconds);
    MedianTimes()[file] = time;
    state.counters["triangles"] = 2.0 * n * n;
    state.counters["time_ours_ms"] = time;
    state.counters["peak_ours_MB"] = Median(ours.peakMB);
    if (!theirs.milliseconds.empty()) {
        state.counters["time_f3d_ms"] = Median(theirs.milliseconds);
        state.counters["peak_f3d_MB"] = Median(theirs.peakMB);
        state.counters["time_ours/time_f3d"] = time / Median(theirs.milliseconds);
        state.counters["peak_ours/peak_f3d"] = Median(ours.peakMB) / Median(theirs.peakMB);
    }
    auto before = grownFrom ? MedianTimes().find(grownFrom) : MedianTimes().end();
    if (before != MedianTimes().end()) {
        state.counters["time_40m_ms"] = time;
        state.counters["time_10m_ms"] = before->second;
        state.counters["time_40m/time_10m"] = time / before->second;
    }
}

// 1118^2 x 2 = 2.5 M triangles, 2236^2 x 2 = 10 M, 4472^2 x 2 = 40 M.
#define VORN_LARGE(name, file, n, f3d, from)                                                       \
    BENCHMARK_CAPTURE(LargeModelToPicture, name, file, n, f3d, from)                               \
        ->Iterations(3)                                                                            \
        ->Unit(benchmark::kMillisecond);
VORN_LARGE(stl_2500k_triangles, "grid2500k.stl", 1118, true, nullptr)
VORN_LARGE(ply_2500k_triangles, "grid2500k.ply", 1118, true, nullptr)
VORN_LARGE(obj_2500k_triangles, "grid2500k.obj", 1118, true, nullptr)
VORN_LARGE(stl_10m_triangles, "grid10m.stl", 2236, true, nullptr)
VORN_LARGE(ply_10m_triangles, "grid10m.ply", 2236, true, nullptr)
VORN_LARGE(obj_10m_triangles, "grid10m.obj", 2236, true, nullptr)
VORN_LARGE(stl_40m_triangles, "grid40m.stl", 4472, false, "grid10m.stl")
#undef VORN_LARGE

} // namespace
