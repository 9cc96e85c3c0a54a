// What the benchmarks that open models to a picture share: vorn-demo and f3d each run on the model
// to a PNG, timed with their peak memory, f3d under a virtual X server of its own.
#pragma once

#include "support/Process.h"

#include <string>
#include <vector>

// The figures of one program over the runs so far: wall time (ms) and peak resident memory (MB).
struct ProgramRuns {
    std::vector<double> milliseconds, peakMB;
};

// Whether f3d is installed and its X server could be started (once, for the whole benchmark run).
bool F3dReady();
// Opens model (from folder) once with vorn-demo, and with f3d as well when withF3d and F3dReady(),
// each to a PNG in folder, adding their figures; false with the failing program's last line of
// stderr in error.
bool ModelToPictureRun(const std::string& model, const std::string& folder, bool withF3d,
                       ProgramRuns* ours, ProgramRuns* f3d, std::string* error);
// The last line that the program that failed wrote on stderr, for the benchmark's error.
std::string Failure(const std::string& program, const ProcessResult& run);
