// Whole programs run to their end for the benchmarks that time them: wall time, processor time and
// peak resident memory, as a user would run them.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    double seconds = 0.0;    // wall time from launch to exit
    double cpuSeconds = 0.0; // user and system time of the program and the children it waited for
    double peakMB = 0.0;     // the largest resident set among them, in MiB
    bool   ok = false;       // it started and exited with 0
};

// Runs command (the program, found on PATH when it names no folder, then its arguments) in folder
// with its output discarded and its errors written to folder/errorFile (discarded when it is
// empty). Each "NAME=value" of variables takes the place of NAME in the environment; "NAME=" takes
// NAME out.
ProgramRun RunProgram(const std::vector<std::string>& command, const std::string& folder,
                      const std::vector<std::string>& variables = {},
                      const std::string&              errorFile = "");

// A new folder under the system's temporary folder, named prefix-XXXXXX, for the files of a run;
// removed with everything in it when the object goes. path is empty when it could not be made.
struct ScratchFolder {
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();

    std::string path;

    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// The middle value (the upper one of an even count); 0 for none.
double Median(std::vector<double> values);
