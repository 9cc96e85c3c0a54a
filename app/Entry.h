// The program's entry routine: the frame window, the application object, the message loop and
// the teardown, plus the demo's command-line options and its exit status. WinMain (Windows) and
// main (elsewhere) in app/Main.cpp both come here. It holds no engine state of its own.
#pragma once

#include "platform/win32_subset.h"

#include <cstdint>

struct DemoOptions {
    int32_t     frames = 0;              // close after this many frames; 0: never
    const char* screenshot = nullptr;    // PNG file that receives the last frame drawn, or null
    const char* sceneFile = "2.MES";     // the mesh scene to show
    const char* animationFile = "2.KNX"; // its keyframe animation
    bool        holdAnimation = false;   // pose the animation at atSeconds and hold it (--at)
    float       atSeconds = 0.0f;
    bool        fit = false; // --fit: frame the scene's rest pose once at start-up
};

enum DemoArguments { DemoArgumentsRun, DemoArgumentsHelp, DemoArgumentsBad };

// Reads [--frames N] [--screenshot FILE.png] [--at SECONDS] [--fit] [--help]
// [SCENE.MES [ANIM.KNX]]
// (argv[0] is the program). Bad when an option is unknown, lacks its value, N is not a whole
// number from 1 to 2147483647, SECONDS is not a finite decimal number of 0 or more, or more than
// two files are named.
DemoArguments            ParseDemoArguments(int argc, char** argv, DemoOptions* options);
extern const char* const demoUsage; // the usage text, ending in a newline

// Opens the window, creates the demo application on it and runs the message loop until the quit
// message; returns the exit code: the quit message's (0) after a normal close, 1 after one line on
// stderr naming what failed (window, driver library, rendering context, font, scene or animation
// file, message queue, screenshot). An animation that cannot drive the scene is one warning line
// on stderr, and the scene is shown at rest.
int RunDemo(HINSTANCE instance, const DemoOptions& options);
// The whole program: arguments (usage on stdout for --help and 0; usage on stderr and 2 when they
// are bad), then RunDemo.
int DemoMain(HINSTANCE instance, int argc, char** argv);
// One "vorn-demo: warning:" line on stderr per texture that the loaded scene names but that
// could not be used (CKernel::textureProblems).
void PrintTextureProblems();
