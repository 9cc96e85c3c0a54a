// ToolError, alone in its file: a program that defines its own (a test, the fuzz seed writer)
// never pulls this one in from the library.
#include "tools/Commands.h"

#include <cstdarg>
#include <cstdio>

void ToolError(const char* format, ...) {
    std::fputs("vorn-tool: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}
