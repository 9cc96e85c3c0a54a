// The fake backend: the Win32 subset without any display, for unit tests. Windows, device
// contexts and the message queue behave as on the real backends (platform/common); native
// libraries never load (register test doubles with PlatformRegisterModule); message boxes are
// always recorded, never shown; GDI32's pixel-format functions serve a configurable list of
// formats; the clocks are set by the test. It does not draw, and it offers no input yet.
#pragma once

#include "platform/PlatformTest.h"

#include <cstdint>
#include <string>
#include <vector>

// Every call the backend serves, as "Name(arguments)" or "Name", in order.
const std::vector<std::string>& FakePlatformCalls();
void                            FakePlatformClearCalls();

// Makes the named function fail from now on (RegisterClassA, CreateWindowExA, GetDC,
// LoadLibraryA, ChoosePixelFormat, DescribePixelFormat, SetPixelFormat, SwapBuffers), or
// succeed again.
void FakePlatformFail(const char* function, bool fail = true);

// Back to the start state: no refusals, an empty call log, the default pixel format, modules
// reset, the message-box record cleared, clocks at their defaults.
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
