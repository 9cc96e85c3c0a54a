// The display, for the programs: why no window can be made, and drawing without showing a window.
// The non-Windows backends answer from their video driver; Windows always has its desktop, so its
// stub (win32/Display.cpp) reports no problem and draws as it always does. Engine code never
// includes it.
#pragma once

// Null while windows can be made; otherwise one line on why not, naming the display, such as
// "the display :5 cannot be opened". Starts the backend's video when it has not started yet.
const char* PlatformDisplayProblem();

// Draws without showing any window, unless the user named a video driver: for runs that only
// write pictures. Takes effect when called before the backend's video starts.
void PlatformPreferOffscreen();

// Whether the windows made draw offscreen, shown to nobody (no display, or the preference above
// took effect). False before the backend's video has started.
bool PlatformDrawsOffscreen();
