// USER32's window classes, windows, device contexts and message queue for the non-Windows
// backends. The backend supplies the native window and turns its events into queued messages;
// everything else (handles, window procedures, posting, dispatch, quit) lives here.
// Handles are serial numbers that are never reused, so a stale handle is simply unknown.
#include "platform/win32emu/Win32Emu.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>

namespace vorn_platform {
namespace {

struct WindowClass {
    WNDPROC proc;
};

std::map<std::string, WindowClass>       classes;
std::map<uintptr_t, WindowRecord>        windows;
std::map<uintptr_t, DeviceContextRecord> deviceContexts;
std::deque<MSG>                          queue;
uintptr_t                                nextHandle = 0x100;
bool                                     quitPosted = false;
int                                      quitCode = 0;
ATOM                                     nextAtom = 0xC000;
bool                                     applicationActive = false;

uintptr_t Key(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
    if (window && msg.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Takes the first matching message, or the quit message once nothing else waits.
bool TakeMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, window, filterMin, filterMax))
            continue;
        *msg = *it;
        if (remove)
            queue.erase(it);
        return true;
    }
    if (!quitPosted)
        return false;
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(quitCode);
    if (remove)
        quitPosted = false;
    return true;
}

} // namespace

WindowRecord* FindWindowRecord(HWND window) {
    auto it = windows.find(Key(window));
    return it == windows.end() ? nullptr : &it->second;
}

DeviceContextRecord* FindDeviceContext(HDC deviceContext) {
    auto it = deviceContexts.find(Key(deviceContext));
    return it == deviceContexts.end() ? nullptr : &it->second;
}

WindowRecord* WindowOfDeviceContext(HDC deviceContext) {
    DeviceContextRecord* record = FindDeviceContext(deviceContext);
    return record && record->window ? FindWindowRecord(record->window) : nullptr;
}

WindowRecord* FirstWindow() {
    return windows.empty() ? nullptr : &windows.begin()->second;
}

uintptr_t NewHandle() {
    return nextHandle++;
}

HDC NewDeviceContext(HWND window, bool memory) {
    DeviceContextRecord record;
    record.handle = reinterpret_cast<HDC>(NewHandle());
    record.window = window;
    record.memory = memory;
    deviceContexts[Key(record.handle)] = record;
    return record.handle;
}

void DropDeviceContext(HDC deviceContext) {
    deviceContexts.erase(Key(deviceContext));
}

void SetApplicationActive(bool active) {
    if (active == applicationActive)
        return;
    applicationActive = active;
    for (auto& entry : windows)
        QueueMessage(entry.second.handle, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

std::vector<DeviceContextRecord*> AllDeviceContexts() {
    std::vector<DeviceContextRecord*> all;
    for (auto& entry : deviceContexts)
        all.push_back(&entry.second);
    return all;
}

bool ApplicationActive() {
    return applicationActive;
}

void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = timeGetTime();
    queue.push_back(msg);
}

LRESULT SendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = FindWindowRecord(window);
    if (!record || !record->proc)
        return 0;
    return record->proc(window, message, wParam, lParam);
}

void ResetWindows() {
    for (auto& entry : windows)
        BackendDestroyWindow(entry.second);
    windows.clear();
    classes.clear();
    deviceContexts.clear();
    queue.clear();
    quitPosted = false;
    applicationActive = false;
    ResetDrops();
}

} // namespace vorn_platform

using namespace vorn_platform;

ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass) {
    BackendTrace(std::string("RegisterClassA(") +
                 (windowClass && windowClass->lpszClassName ? windowClass->lpszClassName : "null") +
                 ")");
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    if (BackendRefuses("RegisterClassA"))
        return 0;
    if (classes.count(windowClass->lpszClassName))
        return 0; // already registered, as on Windows
    classes[windowClass->lpszClassName] = WindowClass{windowClass->lpfnWndProc};
    return nextAtom++;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    BackendTrace("CreateWindowExA(" + std::to_string(exStyle) + ", " +
                 (className ? className : "null") + ", " + (windowName ? windowName : "null") +
                 ", " + std::to_string(style) + ", " + std::to_string(x) + ", " +
                 std::to_string(y) + ", " + std::to_string(width) + ", " + std::to_string(height) +
                 ")");
    if (!className || BackendRefuses("CreateWindowExA"))
        return nullptr;
    auto windowClass = classes.find(className);
    if (windowClass == classes.end())
        return nullptr;
    WindowRecord record;
    record.handle = reinterpret_cast<HWND>(nextHandle++);
    record.proc = windowClass->second.proc;
    record.className = className;
    record.text = windowName ? windowName : "";
    record.style = style;
    record.exStyle = exStyle;
    record.x = x;
    record.y = y;
    record.width = width;
    record.height = height;
    if (!BackendCreateWindow(record))
        return nullptr;
    windows[Key(record.handle)] = record;
    if (SendToWindow(record.handle, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(record.handle);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        ShowWindow(record.handle, SW_SHOW);
    return record.handle;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    BackendTrace(std::string("SetWindowTextA(") + (text ? text : "null") + ")");
    WindowRecord* record = FindWindowRecord(window);
    if (!record)
        return FALSE;
    record->text = text ? text : "";
    BackendSetWindowText(*record);
    return TRUE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    BackendTrace("ShowWindow(" + std::to_string(command) + ")");
    WindowRecord* record = FindWindowRecord(window);
    if (!record)
        return FALSE;
    bool wasVisible = record->visible;
    record->visible = command != SW_HIDE;
    BackendShowWindow(*record, record->visible);
    return wasVisible ? TRUE : FALSE;
}

// Windows have no caption or menu here; the backend says how wide their edge is (none at all on
// SDL, whose native window is all client area).
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    BackendTrace("AdjustWindowRectEx(" + std::to_string(style) + ", " + std::to_string(menu) +
                 ", " + std::to_string(exStyle) + ")");
    if (!rect)
        return FALSE;
    int edge = BackendWindowEdge(style, exStyle);
    *rect = RECT{rect->left - edge, rect->top - edge, rect->right + edge, rect->bottom + edge};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    BackendTrace("GetClientRect");
    WindowRecord* record = FindWindowRecord(window);
    if (!record || !rect)
        return FALSE;
    int edge = BackendWindowEdge(record->style, record->exStyle);
    *rect =
        RECT{0, 0, std::max(record->width - 2 * edge, 0), std::max(record->height - 2 * edge, 0)};
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
    BackendTrace("ClientToScreen");
    WindowRecord* record = FindWindowRecord(window);
    if (!record || !point)
        return FALSE;
    POINT origin = BackendClientOrigin(*record);
    point->x += origin.x, point->y += origin.y;
    return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    BackendTrace("UpdateWindow");
    return FindWindowRecord(window) ? TRUE : FALSE;
}

HWND WINAPI SetFocus(HWND window) {
    BackendTrace("SetFocus");
    static HWND focus = nullptr;
    if (window && !FindWindowRecord(window))
        return nullptr;
    HWND previous = FindWindowRecord(focus) ? focus : nullptr;
    focus = window;
    if (WindowRecord* record = FindWindowRecord(window))
        BackendSetFocus(*record);
    return previous;
}

BOOL WINAPI DestroyWindow(HWND window) {
    BackendTrace("DestroyWindow");
    WindowRecord* record = FindWindowRecord(window);
    if (!record)
        return FALSE;
    SendToWindow(window, WM_DESTROY, 0, 0);
    record = FindWindowRecord(window); // the procedure may have destroyed it already
    if (!record)
        return TRUE;
    for (auto it = deviceContexts.begin(); it != deviceContexts.end();)
        it = it->second.window == window ? deviceContexts.erase(it) : std::next(it);
    for (auto it = queue.begin(); it != queue.end();)
        it = it->hwnd == window ? queue.erase(it) : std::next(it);
    BackendDestroyWindow(*record);
    windows.erase(Key(window));
    if (windows.empty())
        applicationActive = false; // the next window to show starts the application again
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window && !FindWindowRecord(window))
        return FALSE;
    QueueMessage(window, message, wParam, lParam);
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    quitPosted = true;
    quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    if (!msg)
        return FALSE;
    BackendPumpEvents();
    return TakeMessage(msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// Returns 0 for the quit message, -1 when no message can ever arrive (instead of waiting forever).
BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg)
        return -1;
    for (;;) {
        BackendPumpEvents();
        if (TakeMessage(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? 0 : 1;
        if (!BackendWaitEvent())
            return -1;
    }
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
    return FALSE;
} // no WM_CHAR is generated

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd)
        return 0;
    return SendToWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL WINAPI WaitMessage(void) {
    BackendPumpEvents();
    if (!queue.empty() || quitPosted)
        return TRUE;
    return BackendWaitEvent() ? TRUE : FALSE;
}

// Native events that queue no message (the backend ignores some) keep it waiting until the
// time is up, as on Windows, where only input wakes it.
DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask) {
    if (count != 0)
        return WAIT_FAILED; // no waitable objects exist here
    DWORD start = timeGetTime();
    for (;;) {
        BackendPumpEvents();
        if (!queue.empty() || quitPosted)
            return WAIT_OBJECT_0;
        if (milliseconds == INFINITE) {
            if (!BackendWaitEvent())
                return WAIT_FAILED;
            continue;
        }
        DWORD waited = timeGetTime() - start;
        if (waited >= milliseconds || !BackendWaitEventTimeout(milliseconds - waited))
            break;
    }
    BackendPumpEvents();
    return !queue.empty() || quitPosted ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

HDC WINAPI GetDC(HWND window) {
    BackendTrace("GetDC");
    if (BackendRefuses("GetDC"))
        return nullptr;
    if (window && !FindWindowRecord(window))
        return nullptr;
    return NewDeviceContext(window, false);
}

int WINAPI ReleaseDC(HWND window, HDC deviceContext) {
    BackendTrace("ReleaseDC");
    DeviceContextRecord* record = FindDeviceContext(deviceContext);
    if (!record || record->memory || record->window != window)
        return 0;
    deviceContexts.erase(Key(deviceContext));
    return 1;
}
