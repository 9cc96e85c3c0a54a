// Platform-internal: the window, device-context and module records shared by the non-Windows
// backends, and the hooks each backend defines. Never included outside platform/.
#pragma once

#include "platform/PlatformTest.h"
#include "platform/win32_subset.h"

#include <string>

namespace vorn_platform {

struct WindowRecord {
    HWND        handle = nullptr;
    WNDPROC     proc = nullptr;
    std::string className;
    std::string text;
    DWORD       style = 0;
    DWORD       exStyle = 0;
    int         x = 0, y = 0, width = 0, height = 0;
    bool        visible = false;
    int         pixelFormat = 0;  // 1-based index set by SetPixelFormat; 0 for none
    void*       native = nullptr; // the backend's window
};

// A device context: a window's (GetDC), the screen's (GetDC(NULL)); memory contexts come with
// the GDI text functions.
struct DeviceContextRecord {
    HDC  handle = nullptr;
    HWND window = nullptr; // null for the screen
};

WindowRecord*        FindWindowRecord(HWND window); // null for an unknown or destroyed window
DeviceContextRecord* FindDeviceContext(HDC deviceContext); // null for an unknown or released DC
WindowRecord* WindowOfDeviceContext(HDC deviceContext);    // null for the screen or an unknown DC
WindowRecord* FirstWindow();                               // the oldest live window, or null

// Appends a message to the queue, as PostMessageA does, without checking the window.
void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once, as Windows does for sent messages; 0 for an unknown window.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Adds a box to the record that PlatformMessageBoxes returns.
void RecordMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Forgets every window (without sending messages), class, device context and queued message.
void ResetWindows();

// Upper-cases a module file name and adds ".DLL" when it has no extension, as Windows does.
std::string NormalModuleName(const char* fileName);
// Closes every library still loaded and forgets every module; residents come back on next use.
void ResetModules();

// ---- Hooks that each backend defines ----------------------------------------------------------

// Opens a library that no registered module answers for. On success fills native (the backend's
// handle) and exports (names answered before the library's own symbols; may stay empty).
bool    BackendOpenLibrary(const std::string& normalName, const char* fileName, void** native,
                           std::vector<PlatformExport>* exports);
FARPROC BackendLibrarySymbol(void* native, const char* name); // null when the library lacks it
void    BackendCloseLibrary(void* native);
void    BackendRegisterResidentModules(); // registers the built-in modules such as "GDI32.DLL"

bool BackendCreateWindow(WindowRecord& window); // false when no native window can be had
void BackendDestroyWindow(WindowRecord& window);
void BackendShowWindow(WindowRecord& window, bool visible);
void BackendPumpEvents(); // turns waiting native events into queued messages; returns at once
bool BackendWaitEvent();  // blocks until a native event arrives; false when none ever can
int  BackendShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// A backend may refuse a call by name (the fake backend's fault injection); the real one never
// does.
bool BackendRefuses(const char* function);
// A backend may record the calls it serves (the fake backend's call log); text is "Name(args)".
void BackendTrace(const std::string& text);

} // namespace vorn_platform
