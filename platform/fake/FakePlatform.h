// The fake backend: the Win32 subset without any display, for unit tests. Windows, device
// contexts and the message queue behave as on the real backends (platform/win32emu); native
// libraries never load (register test doubles with PlatformRegisterModule); message boxes are
// always recorded, never shown; GDI32's pixel-format functions serve a configurable list of
// formats; the clocks, the cursor, the keys and the display are set by the test. GDI objects
// are real (DIB sections have memory), and TextOutA draws each character other than a space as
// a solid block (see the glyph rules below). The application becomes active (WM_ACTIVATEAPP(1) to
// every window, once) when a window is shown or focused.
//
// TextOutA's glyphs: the cell height is the font's |height| (16 for height 0 and the stock
// fonts); each character is a cell half as wide (at least 1 pixel); a character other than a
// space is full ink in every column of its cell but the last. The baseline is at three quarters
// of the cell height.
#pragma once

#include "platform/ModuleRegistry.h"

#include <cstdint>
#include <string>
#include <vector>

// Every call the backend serves, as "Name(arguments)" or "Name", in order. Handles appear as
// "null" or by kind ("dc", "bitmap", "font", "brush"); colours and most numbers in decimal (the
// tests in tests/platform/ show each format). Input reads (GetCursorPos,
// GetAsyncKeyState) and the message queue are not logged.
const std::vector<std::string>& FakePlatformCalls();
void                            FakePlatformClearCalls();

// Makes the named function fail from now on (RegisterClassA, CreateWindowExA, GetDC,
// LoadLibraryA, ChoosePixelFormat, DescribePixelFormat, SetPixelFormat, SwapBuffers,
// CreateCompatibleDC, CreateDIBSection, CreateFontA, SelectObject, TextOutA, GetCursorPos;
// ChangeDisplaySettingsA then returns DISP_CHANGE_FAILED), or succeed again.
void FakePlatformFail(const char* function, bool fail = true);

// Back to the start state: no refusals, an empty call log, the default pixel format, modules
// reset, the message-box record cleared, clocks, input and display at their defaults, every
// window, device context and GDI object (but the stock ones) gone, the application inactive.
void FakePlatformReset();

// The formats that GDI32's ChoosePixelFormat and DescribePixelFormat offer, index 1 first.
// ChoosePixelFormat always chooses 1. The default is one double-buffered RGBA format with 24
// colour and 24 depth bits and PFD_GENERIC_FORMAT set (the generic software implementation).
void FakeSetPixelFormats(const std::vector<PIXELFORMATDESCRIPTOR>& formats);
int  FakeSwapCount(); // successful SwapBuffers calls since the last reset

// Clocks: QueryPerformanceFrequency returns frequency (0 makes it fail), QueryPerformanceCounter
// the counter value, timeGetTime the millisecond count. Defaults: 1000000, 0, 0.
void FakeSetPerformanceFrequency(int64_t frequency);
void FakeSetPerformanceCounter(int64_t counter);
void FakeSetTime(DWORD milliseconds);

// Input: what GetCursorPos returns (default (0, 0)) and what GetAsyncKeyState returns for a
// virtual key (default 0 for every key; 0x8000 as a SHORT for "held").
void FakeSetCursorPos(LONG x, LONG y);
void FakeSetKeyState(int virtualKey, SHORT state);
// Queues WM_MOUSEWHEEL to the window as a wheel turned by delta (WHEEL_DELTA per notch, positive
// away from the user) would, with the held buttons and Shift and the cursor position set above.
void FakeTurnWheel(HWND window, int delta);
// Drops the files on the window: WM_DROPFILES with an HDROP for DragQueryFileA, queued only when
// the window accepts files (DragAcceptFiles); returns whether it was queued.
bool FakeDropFiles(HWND window, const std::vector<std::string>& paths);
// Drops the files on the next window that starts accepting files, as soon as it does: for tests
// of a program that makes its window itself.
void FakeDropFilesOnceAccepted(const std::vector<std::string>& paths);
// Whether SetCursor last showed a cursor (true at the start) or hid it with null.
bool FakeCursorVisible();

// The application's activation: queues WM_ACTIVATEAPP(1 or 0) to every window when it changes.
void FakeSetApplicationActive(bool active);

// The display: GetDeviceCaps(BITSPIXEL) reads bitsPerPixel (default 32) and HORZRES and VERTRES
// the size (default 1024 by 768). ChangeDisplaySettingsA accepts any mode with positive sizes and
// makes it current; a null mode returns to the mode set here.
void FakeSetBitsPerPixel(int bitsPerPixel);
void FakeSetDisplaySize(int width, int height);

// The edge around the client area of a window with WS_EX_CLIENTEDGE, in pixels on each side, as
// AdjustWindowRectEx and GetClientRect see it (default 0: windows are all client area).
void FakeSetClientEdge(int pixels);
