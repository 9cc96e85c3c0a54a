// Internal to the SDL2 backend: video start-up, the native window of a window record, and the
// pixel formats that the display has offered so far. Never included outside platform/sdl2.
#pragma once

#include "platform/win32emu/Win32Emu.h"

#include <SDL.h>

namespace vorn_platform {

bool        EnsureVideo();    // starts SDL's video once; false without a display
bool        DisplayPresent(); // a display with a window manager (not the offscreen or dummy driver)
HWND        WindowOfNativeId(Uint32 id);              // the window of an SDL window id, or null
void        PostFromEvent(const SDL_Event& event);    // queues the messages an SDL event stands for
SDL_Window* NativeWindow(const WindowRecord& window); // null before the backend made one

// Creates the record's SDL window again with the current GL attributes, at the same place and
// size and with the same visibility; the pixel format of a window is fixed when it is made.
bool RecreateNativeWindow(WindowRecord& window, bool forOpenGL);

// Sets SDL's GL attributes to those that gave the 1-based pixel format; false for an unknown one.
bool ApplyPixelFormat(int index);

// GDI32's pixel-format and swap functions on SDL, exported by "GDI32.DLL" and, under the wgl
// names, by "OPENGL32.DLL".
BOOL WINAPI Sdl2SwapBuffers(HDC deviceContext);
int WINAPI  Sdl2ChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request);
int WINAPI  Sdl2DescribePixelFormat(HDC deviceContext, int index, UINT size,
                                    PIXELFORMATDESCRIPTOR* format);
BOOL WINAPI Sdl2SetPixelFormat(HDC deviceContext, int index, const PIXELFORMATDESCRIPTOR* format);

// The exports that "OPENGL32.DLL" answers before the system GL library's own symbols.
std::vector<PlatformExport> WglExports();

} // namespace vorn_platform
