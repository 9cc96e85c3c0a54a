// Platform-internal: the window, device-context and module records shared by the non-Windows
// backends, and the hooks each backend defines. Never included outside platform/.
#pragma once

#include "platform/ModuleRegistry.h"
#include "platform/win32_subset.h"

#include <cstdint>
#include <string>
#include <vector>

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
    int         pixelFormat = 0;      // 1-based index set by SetPixelFormat; 0 for none
    bool        acceptsFiles = false; // DragAcceptFiles(TRUE): dropped files come as WM_DROPFILES
    void*       native = nullptr;     // the backend's window
};

// A device context: a window's (GetDC), the screen's (GetDC(NULL)) or a memory context
// (CreateCompatibleDC), with the GDI state that text output reads. The defaults are GDI's.
struct DeviceContextRecord {
    HDC      handle = nullptr;
    HWND     window = nullptr; // null for the screen and for memory contexts
    bool     memory = false;   // made by CreateCompatibleDC: deleted with DeleteDC, not released
    HGDIOBJ  bitmap = nullptr; // selected objects; null stands for the context's default
    HGDIOBJ  font = nullptr;
    HGDIOBJ  brush = nullptr;
    HGDIOBJ  pen = nullptr;
    int      mapMode = MM_TEXT;
    int      bkMode = OPAQUE;
    COLORREF bkColor = 0x00FFFFFF;
    COLORREF textColor = 0x00000000;
    UINT     textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
};

// A font made by CreateFontA (or a stock font), with the backend's opened face.
struct FontRecord {
    int         height = 0; // > 0: cell height in pixels; < 0: character height; 0: default
    int         weight = FW_NORMAL;
    bool        italic = false, underline = false, strikeOut = false;
    DWORD       quality = DEFAULT_QUALITY;
    DWORD       pitchAndFamily = DEFAULT_PITCH;
    std::string face;
    void*       native = nullptr; // the backend's font; null until opened
};

// Coverage of a rendered line of text: width by height bytes, rows from the top, 0 (background)
// to 255 (ink). The top row is the top of the character cell; baseline is the row below it.
struct TextMask {
    int                  width = 0, height = 0, baseline = 0;
    std::vector<uint8_t> coverage;
};

// A display mode as ChangeDisplaySettingsA and GetDeviceCaps see it.
struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 0, frequency = 0; // frequency 0: any
};

WindowRecord*        FindWindowRecord(HWND window); // null for an unknown or destroyed window
DeviceContextRecord* FindDeviceContext(HDC deviceContext); // null for an unknown or released DC
WindowRecord* WindowOfDeviceContext(HDC deviceContext);    // null for the screen or an unknown DC
WindowRecord* FirstWindow();                               // the oldest live window, or null

// A fresh handle value: serial numbers shared by windows, device contexts and GDI objects, never
// reused, so a stale or mistyped handle is simply unknown.
uintptr_t NewHandle();
HDC       NewDeviceContext(HWND window, bool memory);  // registers a device context record
void      DropDeviceContext(HDC deviceContext);        // forgets it; unknown ones are ignored
std::vector<DeviceContextRecord*> AllDeviceContexts(); // every live device context
// Forgets every GDI object but the stock ones (freeing bitmap memory and closing fonts).
void ResetGdi();

// WM_ACTIVATEAPP: when the application's activation changes, every live window is sent (queued)
// the message with wParam 1 or 0; a repeated state sends nothing. Inactive after ResetWindows.
void SetApplicationActive(bool active);
bool ApplicationActive();

// Appends a message to the queue, as PostMessageA does, without checking the window.
void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues WM_DROPFILES with the names to a window that accepts dropped files (DragAcceptFiles);
// false, queueing nothing, for any other window or no names.
bool QueueDroppedFiles(HWND window, const std::vector<std::string>& names);
// Calls the window's procedure at once, as Windows does for sent messages; 0 for an unknown window.
LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Frees every drop that DragFinish has not freed.
void ResetDrops();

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
// The width of the edge that a window of these styles has on each side around its client area.
int  BackendWindowEdge(DWORD style, DWORD exStyle);
void BackendDestroyWindow(WindowRecord& window);
void BackendShowWindow(WindowRecord& window, bool visible);
void BackendSetWindowText(WindowRecord& window); // the native window's title becomes window.text
// Where the window's client area starts on the screen, in pixels.
POINT BackendClientOrigin(WindowRecord& window);
void  BackendPumpEvents(); // turns waiting native events into queued messages; returns at once
bool  BackendWaitEvent();  // blocks until a native event arrives; false when none ever can
// Blocks until a native event arrives or milliseconds pass; false when none arrived.
bool BackendWaitEventTimeout(DWORD milliseconds);
// Tells the native window whether files may be dropped on it.
void BackendAcceptFiles(WindowRecord& window, bool accept);
int  BackendShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

void BackendSetFocus(WindowRecord& window); // gives the native window the input focus

// Input: the cursor in screen pixels (false when it cannot be read), the state of a virtual key
// as GetAsyncKeyState reports it (0x8000 set while down), and the cursor shape: visible with a
// predefined cursor's identifier (IDC_ARROW, ...), or hidden.
bool  BackendCursorPos(POINT* point);
SHORT BackendKeyState(int virtualKey);
void  BackendShowCursor(bool visible, int cursorId);

// Display: the current mode; a change to a mode (null: back to the mode the program started in),
// returning a DISP_CHANGE_ result. A test-only call (CDS_TEST) changes nothing.
DisplayMode BackendDisplayMode();
LONG        BackendChangeDisplayMode(const DisplayMode* mode, bool testOnly);

// Text: opens the face for a font record (false when no font can be had), closes it, and renders
// the first characters of text that cover at least maxWidth pixels (all of them when they fit)
// into a coverage mask. An empty text gives an empty mask.
bool BackendOpenFont(FontRecord& font);
void BackendCloseFont(FontRecord& font);
bool BackendRenderText(FontRecord& font, const std::string& text, int maxWidth, TextMask* mask);

// A backend may refuse a call by name (the fake backend's fault injection); the real one never
// does.
bool BackendRefuses(const char* function);
// A backend may record the calls it serves (the fake backend's call log); text is "Name(args)".
void BackendTrace(const std::string& text);

} // namespace vorn_platform
