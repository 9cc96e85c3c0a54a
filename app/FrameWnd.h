// FrameWnd: the program's one window: borderless, at the top-left corner of the screen, with its
// device context; and the window procedure that tracks activation, hides the cursor and turns
// Escape into a close request. It runs no message loop (viewer/ViewerEntry.h does).
#pragma once

#include "core/Unknown.h"
#include "platform/win32_subset.h"

#include <cstdint>

// Process-wide, zero at program start.
extern HWND    mainWindow; // the frame window; set by Create, cleared by Release
extern int32_t appActive;  // wParam of the last WM_ACTIVATEAPP: non-zero while active

// WM_DESTROY posts the quit message, WM_ACTIVATEAPP sets appActive, WM_SETCURSOR hides the
// cursor (shows the arrow over a normal window), WM_KEYDOWN posts WM_CLOSE for Escape and swallows
// every other key; the rest goes to DefWindowProcA.
LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

class FrameWnd : public CUnknown {
public:
    FrameWnd();
    ~FrameWnd() override;

    // Releases the device context, then destroys the window; either may already be gone.
    void Release() override;

    // Registers the class "TORVA", makes the window "OpenGL 1.2 Example" at (0, 0) with a client
    // area of width by height, shows and focuses it and takes its device context. False at the
    // first step that fails; what was made stays for Release. The title is not used: the window
    // text is fixed.
    virtual bool Create(const char* title, HINSTANCE instance, int32_t width, int32_t height);
    // As Create, but a normal window that the user may move and resize, with a caption showing
    // title and the arrow cursor, placed where the system places new windows.
    bool CreateNormal(const char* title, HINSTANCE instance, int32_t width, int32_t height);
    void SetTitle(const char* title); // the window's caption

    HDC GetDeviceContext() const { return deviceContext; }

    HDC deviceContext; // from GetDC at the end of Create, or null

private:
    bool Make(const char* text, HINSTANCE instance, DWORD style, int32_t x, int32_t y,
              int32_t width, int32_t height);
};
