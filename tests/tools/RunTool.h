// Runs the vorn-tool program and captures what it prints and its exit code.
#pragma once

#include <string>
#include <vector>

struct ToolResult {
    int         status; // the exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// With fileSizeLimit at 0 or more, the program cannot make a file longer than that many bytes: a
// write past it fails with EFBIG ("File too large"), as a full disk fails one, without mounting
// anything. Its own output must stay under the limit.
ToolResult RunTool(const std::vector<std::string>& args, long fileSizeLimit = -1);
