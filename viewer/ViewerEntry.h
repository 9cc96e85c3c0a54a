// The viewer's entry routine: options, the window, the viewer application, its message loop (keys,
// wheel and dropped files go to the application's handlers; frames are drawn only when the
// picture may change), the screenshot and the teardown. vorn-demo's main comes here.
#pragma once

#include "platform/win32_subset.h"
#include "viewer/ViewerOptions.h"

#include <cstdint>

class CViewerApplication;
class ViewerWatch;

// One waiting message per turn (keys, wheel and drops to the application first), so pending
// messages go before the next frame; a frame while the program is active and the picture may
// change or a frame count is to be reached (with capture, the frame that may be the last is
// captured as the application's picture); otherwise sleep until a message arrives. With a watch,
// changed files are handled each turn, and the sleep ends at least four times a second. Returns
// the quit message's code, or -1 when the queue fails.
int RunViewerLoop(CViewerApplication& application, const ViewerOptions& options, bool capture,
                  int32_t* framesDrawn, ViewerWatch* watch = nullptr);
// Opens the window at the options' size, creates the viewer on it and runs the message loop until
// the quit message; returns the exit code: 0 after a normal close, 1 after one line on stderr
// naming what failed (window, driver, context, font, every file, message queue, screenshot).
int RunViewer(HINSTANCE instance, const ViewerOptions& options);
// The whole program: the import child when asked for it; else the arguments (usage on stdout and
// 0 for --help; one line naming the bad argument on stderr and 2), then RunViewer.
int ViewerMain(HINSTANCE instance, int argc, char** argv);
