// Child processes and private folders on Windows: not provided, so the viewer refuses model files.
#include "platform/Process.h"

bool RunChildProcess(const std::vector<std::string>& args, const ChildLimits& limits,
                     ChildResult* result) {
    *result = ChildResult();
    result->errorOutput = "model files cannot be converted on this system";
    return false;
}

bool StartChildFunction(int (*function)(void*), void* context, const ChildLimits& limits,
                        ChildProcess* child, std::string* problem) {
    *problem = "model files cannot be converted on this system";
    return false;
}

bool StartChildProcess(const std::vector<std::string>& args, const ChildLimits& limits,
                       ChildProcess* child, std::string* problem) {
    *problem = "model files cannot be converted on this system";
    return false;
}

bool PollChildProcess(ChildProcess* child, const ChildLimits& limits, ChildResult* result) {
    *result = ChildResult();
    return true;
}

double ChildProcessSeconds(const ChildProcess& child) {
    return 0.0;
}

void WaitChildProcess(ChildProcess* child, const ChildLimits& limits, ChildResult* result) {
    *result = ChildResult();
}

void StopChildProcess(ChildProcess* child) {}

bool ChildProcessEnded(const ChildProcess& child) {
    return true;
}

std::string ProgramPath() {
    return std::string();
}

bool MakePrivateFolder(const char* prefix, uint64_t bytesWanted, std::string* path,
                       std::string* problem) {
    *problem = "model files cannot be converted on this system";
    return false;
}
