// Runs the vorn-tool program and captures what it prints and its exit code.
#pragma once

#include <string>
#include <vector>

struct ToolResult {
    int         status; // the exit code, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

ToolResult RunTool(const std::vector<std::string>& args);
