// The program's entry routine: the frame window, the application object, the message loop and
// the teardown, plus the demo's command-line options and its exit status. WinMain (Windows) and
// main (elsewhere) in app/Main.cpp both come here. It holds no engine state of its own.
#pragma once

#include "platform/win32_subset.h"

#include <cstdint>

struct DemoOptions {
    int32_t     frames;     // close through the normal close path after this many frames; 0: never
    const char* screenshot; // PNG file that receives the last frame drawn, or null
};

enum DemoArguments { DemoArgumentsRun, DemoArgumentsHelp, DemoArgumentsBad };

// Reads [--frames N] [--screenshot FILE.png] [--help] (argv[0] is the program). Bad when an
// option is unknown, lacks its value, or N is not a whole number from 1 to 2147483647.
DemoArguments            ParseDemoArguments(int argc, char** argv, DemoOptions* options);
extern const char* const demoUsage; // the usage text, ending in a newline

// Opens the window, creates the application on it and runs the message loop until the quit
// message; returns the exit code: the quit message's (0) after a normal close, 1 after one line on
// stderr naming what failed (window, driver library, rendering context, font, message queue,
// screenshot).
int RunDemo(HINSTANCE instance, const DemoOptions& options);
// The whole program: arguments (usage on stdout for --help and 0; usage on stderr and 2 when they
// are bad), then RunDemo.
int DemoMain(HINSTANCE instance, int argc, char** argv);
