// Opening a model straight to a picture (vorn-demo MODEL, through its import child) beside the two
// steps it replaces (vorn-tool convert, then vorn-demo on the result): wall time and peak memory
// of the programs themselves, run as a user would, through Mesa offscreen. The model is the
// 75k-vertex 2CylinderEngine.glb of Debian's assimp test models.
#include "ProgramFigures.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> offscreen = {"SDL_VIDEODRIVER=offscreen"};

// One round of both ways; false when a program failed. Both draw the same picture: the model lit
// and framed, seen from the front on the plain grey background (a model file otherwise opens on
// a gradient from an angle, which costs the driver another first draw).
bool Round(ProcessResult* direct, ProcessResult* convert, ProcessResult* load) {
    TempFolder scratch("vorn-bench-open"); // removed after the round
    *direct = RunProcess({VORN_DEMO_PATH, "--bg", "51,51,51", "--view", "front", "--frames", "1",
                          "--screenshot", "direct.png", VORN_MODEL},
                         offscreen, scratch.path, programSeconds);
    *convert = RunProcess({VORN_TOOL_PATH, "convert", VORN_MODEL, "converted", "--name", "engine"},
                          offscreen, scratch.path, programSeconds);
    *load = RunProcess({VORN_DEMO_PATH, "--lit", "--fit", "--frames", "1", "--screenshot",
                        "../steps.png", "engine.MES", "engine.KNX"},
                       offscreen, scratch.path + "/converted", programSeconds);
    return direct->status == 0 && convert->status == 0 && load->status == 0;
}

// Each iteration opens the model both ways; the figures are the medians over the iterations. The
// ratio is of wall time; the peak of the two steps is the larger of the two programs' peaks.
void BM_OpenModelDirectlyOrInTwoSteps(benchmark::State& state) {
    std::vector<double> direct, steps, directCpu, stepsCpu, directPeak, stepsPeak;
    for (auto _ : state) {
        ProcessResult d, c, l;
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
    state.counters["open_ms"] = Median(direct);
    state.counters["steps_ms"] = Median(steps);
    state.counters["open/steps"] = Median(direct) / Median(steps);
    state.counters["open_cpu_ms"] = Median(directCpu);
    state.counters["steps_cpu_ms"] = Median(stepsCpu);
    state.counters["open_peak_MB"] = Median(directPeak);
    state.counters["steps_peak_MB"] = Median(stepsPeak);
}
BENCHMARK(BM_OpenModelDirectlyOrInTwoSteps)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
