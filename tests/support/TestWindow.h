// Windows for tests: a popup window of a class registered with the procedure given, and SDL's
// offscreen video driver for drawing through Mesa without an X server. Header-only, so that each
// test executable links the platform backend it runs on (fake or SDL2).
#pragma once

#include "platform/win32_subset.h"

#include <cstdlib>

// Registers className with procedure (registering a class twice fails harmlessly) and makes a
// window of it at the top-left corner; null when the platform cannot make one.
inline HWND MakeTestWindow(const char* className, int width, int height,
                           WNDPROC procedure = &DefWindowProcA, const char* title = "test",
                           DWORD extendedStyle = 0, DWORD style = WS_POPUP) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
    return CreateWindowExA(extendedStyle, className, title, style, 0, 0, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

// Windows made after this call draw through Mesa offscreen: no display is needed.
inline void UseOffscreenVideo() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}
