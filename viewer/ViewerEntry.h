// The viewer's entry routine: options, the window, the viewer application, its message loop (keys,
// wheel and dropped files go to the application's handlers; frames are drawn only when the
// picture may change), the screenshot and the teardown. vorn-demo's main comes here.
#pragma once

#include "platform/win32_subset.h"
#include "viewer/ViewerOptions.h"

// Opens the window at the options' size, creates the viewer on it and runs the message loop until
// the quit message; returns the exit code: 0 after a normal close, 1 after one line on stderr
// naming what failed (window, driver, context, font, every file, message queue, screenshot).
int RunViewer(HINSTANCE instance, const ViewerOptions& options);
// The whole program: the import child when asked for it; else the arguments (usage on stdout and
// 0 for --help; one line naming the bad argument on stderr and 2), then RunViewer.
int ViewerMain(HINSTANCE instance, int argc, char** argv);
