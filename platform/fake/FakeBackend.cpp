// The fake backend's hooks and its GDI32 pixel-format and swap functions, clocks and call log.
// No native window, library or display is ever touched.
#include "platform/PlatformDisplay.h"
#include "platform/fake/FakePlatform.h"
#include "platform/win32emu/Win32Emu.h"

#include <map>
#include <set>

namespace vorn_platform {
namespace {

// Every call served, in order; BackendTrace appends and FakePlatformReset or
// FakePlatformClearCalls empties it.
std::vector<std::string>              calls;
// Names that BackendRefuses fails, kept by FakePlatformFail until it is called with false or the
// state is reset.
std::set<std::string>                 refused;
std::vector<PIXELFORMATDESCRIPTOR>    formats;
// While false, formats is stale and Formats() rebuilds the default list on its next read, so a
// reset only needs to clear this flag.
bool                                  formatsSet = false;
int                                   swaps = 0;
int64_t                               frequency = 1000000;
int64_t                               counter = 0;
DWORD                                 milliseconds = 0;
POINT                                 cursor = {0, 0};
// Only keys a test has set appear here; BackendKeyState reads any other key as 0.
std::map<int, SHORT>                  keys;
bool                                  cursorVisible = true;
// startMode is what a null mode returns to; currentMode follows ChangeDisplaySettingsA.
DisplayMode                           startMode = {1024, 768, 32, 60};
DisplayMode                           currentMode = startMode;
int                                   clientEdge = 0;
// Only the address is used, as a non-null native handle; its value never changes.
int                                   fontNatives = 0; // the fake "opens" a font by pointing here
// Each entry is one drop, kept until some window starts accepting files.
std::vector<std::vector<std::string>> dropsOnAccept;   // queued once a window accepts files

// Height 0 gives 16; a negative height gives its magnitude, so -12 and 12 both give 12.
int CellHeight(const FontRecord& font) {
    if (font.height == 0)
        return 16;
    return font.height < 0 ? -font.height : font.height;
}

PIXELFORMATDESCRIPTOR DefaultFormat() {
    PIXELFORMATDESCRIPTOR format{};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_FORMAT;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 24;
    format.cRedBits = format.cGreenBits = format.cBlueBits = 8;
    format.cRedShift = 16;
    format.cGreenShift = 8;
    format.cDepthBits = 24;
    return format;
}

// Read through here, never through formats directly, so the default is in place after a reset.
const std::vector<PIXELFORMATDESCRIPTOR>& Formats() {
    if (!formatsSet) {
        formats = {DefaultFormat()};
        formatsSet = true;
    }
    return formats;
}

// The handle's address in decimal, used in the call-log text.
std::string HandleText(const void* handle) {
    return std::to_string(reinterpret_cast<uintptr_t>(handle));
}

// Logged before the refusal check, so refused calls still appear in the log; only a window's DC
// counts, so the screen DC fails.
BOOL WINAPI FakeSwapBuffers(HDC deviceContext) {
    BackendTrace("SwapBuffers(" + HandleText(deviceContext) + ")");
    if (BackendRefuses("SwapBuffers") || !WindowOfDeviceContext(deviceContext))
        return FALSE;
    ++swaps;
    return TRUE;
}

// The request's contents are never read; any non-null request gets index 1 unless the list is
// empty.
int WINAPI FakeChoosePixelFormat(HDC deviceContext, const PIXELFORMATDESCRIPTOR* request) {
    BackendTrace("ChoosePixelFormat(" + HandleText(deviceContext) + ")");
    if (BackendRefuses("ChoosePixelFormat") || !FindDeviceContext(deviceContext) || !request)
        return 0;
    return Formats().empty() ? 0 : 1;
}

// As on Windows, success returns the number of formats; a null format only asks for that number.
// With two formats, index 3 or a short size returns 0 and leaves *format untouched.
int WINAPI FakeDescribePixelFormat(HDC deviceContext, int index, UINT size,
                                   PIXELFORMATDESCRIPTOR* format) {
    BackendTrace("DescribePixelFormat(" + HandleText(deviceContext) + ", " + std::to_string(index) +
                 ", " + std::to_string(size) + ")");
    int count = static_cast<int>(Formats().size());
    if (BackendRefuses("DescribePixelFormat") || !FindDeviceContext(deviceContext))
        return 0;
    if (!format)
        return count;
    if (index < 1 || index > count || size < sizeof *format)
        return 0;
    *format = Formats()[index - 1];
    return count;
}

BOOL WINAPI FakeSetPixelFormat(HDC deviceContext, int index, const PIXELFORMATDESCRIPTOR* format) {
    BackendTrace("SetPixelFormat(" + HandleText(deviceContext) + ", " + std::to_string(index) +
                 ")");
    WindowRecord* window = WindowOfDeviceContext(deviceContext);
    if (BackendRefuses("SetPixelFormat") || !window)
        return FALSE;
    if (index < 1 || index > static_cast<int>(Formats().size()))
        return FALSE;
    // Setting the same index again succeeds; a different index after the first fails.
    if (window->pixelFormat && window->pixelFormat != index)
        return FALSE; // set once per window
    window->pixelFormat = index;
    return TRUE;
}

} // namespace

// No native library ever opens, so only modules registered by name can be loaded.
bool BackendOpenLibrary(const std::string&, const char*, void**, std::vector<PlatformExport>*) {
    return false;
}
FARPROC BackendLibrarySymbol(void*, const char*) {
    return nullptr;
}
void BackendCloseLibrary(void*) {}

// These four GDI32 names resolve to the fake functions above.
void BackendRegisterResidentModules() {
    PlatformRegisterModule("GDI32.DLL",
                           {{"SwapBuffers", PlatformProc(&FakeSwapBuffers)},
                            {"ChoosePixelFormat", PlatformProc(&FakeChoosePixelFormat)},
                            {"DescribePixelFormat", PlatformProc(&FakeDescribePixelFormat)},
                            {"SetPixelFormat", PlatformProc(&FakeSetPixelFormat)}},
                           true);
}

// Only windows with WS_EX_CLIENTEDGE get the configured edge; every other window is all client
// area.
int BackendWindowEdge(DWORD, DWORD exStyle) {
    return exStyle & WS_EX_CLIENTEDGE ? clientEdge : 0;
}

bool BackendCreateWindow(WindowRecord&) {
    return true;
}
void BackendDestroyWindow(WindowRecord&) {}
// Showing activates the application; hiding never deactivates it.
void BackendShowWindow(WindowRecord&, bool visible) {
    if (visible)
        SetApplicationActive(true);
}
void  BackendSetWindowText(WindowRecord&) {}
// The client area starts inside the edge: a window at (100, 50) with a 2-pixel edge gives (102,
// 52).
POINT BackendClientOrigin(WindowRecord& window) {
    int edge = BackendWindowEdge(window.style, window.exStyle);
    return POINT{window.x + edge, window.y + edge};
}
void BackendSetFocus(WindowRecord&) {
    SetApplicationActive(true);
}
void BackendPumpEvents() {}
// No native event can ever arrive, so a caller waiting on events stops at once.
bool BackendWaitEvent() {
    return false;
}
bool BackendWaitEventTimeout(DWORD) {
    return false;
}
// Every pending drop goes to the first window that accepts files and is then forgotten, so no
// later window gets it.
void BackendAcceptFiles(WindowRecord& window, bool accept) {
    if (!accept)
        return;
    for (const std::vector<std::string>& paths : dropsOnAccept)
        QueueDroppedFiles(window.handle, paths);
    dropsOnAccept.clear();
}

// Nothing is shown; each box is recorded and answered as if OK was pressed.
int BackendShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    RecordMessageBox(owner, text, caption, type);
    return IDOK;
}

bool BackendCursorPos(POINT* point) {
    *point = cursor;
    return true;
}

SHORT BackendKeyState(int virtualKey) {
    auto it = keys.find(virtualKey);
    return it == keys.end() ? 0 : it->second;
}

void BackendShowCursor(bool visible, int) {
    cursorVisible = visible;
}

DisplayMode BackendDisplayMode() {
    return currentMode;
}

// Always succeeds; a test-only call leaves the current mode as it was.
LONG BackendChangeDisplayMode(const DisplayMode* mode, bool testOnly) {
    if (!testOnly)
        currentMode = mode ? *mode : startMode;
    return DISP_CHANGE_SUCCESSFUL;
}

bool BackendOpenFont(FontRecord& font) {
    font.native = &fontNatives;
    return true;
}

void BackendCloseFont(FontRecord& font) {
    font.native = nullptr;
}

// Font height 0 gives a 16-pixel cell 8 wide. With maxWidth 20, at most 20/8+1 = 3 characters are
// kept, so "ab c" gives a 24 by 16 mask with baseline 12. In that mask, 'a' and 'b' are inked in
// columns 0 to 6 of their cells and the space is blank. The mask can be wider than maxWidth.
bool BackendRenderText(FontRecord& font, const std::string& text, int maxWidth, TextMask* mask) {
    int    height = CellHeight(font);
    int    cell = height / 2 > 0 ? height / 2 : 1;
    size_t count = text.size();
    if (static_cast<size_t>(maxWidth / cell + 1) < count)
        count = static_cast<size_t>(maxWidth / cell + 1);
    mask->width = static_cast<int>(count) * cell;
    mask->height = height;
    mask->baseline = height * 3 / 4;
    mask->coverage.assign(static_cast<size_t>(mask->width) * height, 0);
    for (size_t i = 0; i < count; ++i) {
        if (text[i] == ' ')
            continue;
        // A 1-pixel cell is inked whole, since it has no column to spare.
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < (cell > 1 ? cell - 1 : 1); ++column)
                mask->coverage[row * static_cast<size_t>(mask->width) + i * cell + column] = 255;
    }
    return true;
}

bool BackendRefuses(const char* function) {
    return refused.count(function) != 0;
}
void BackendTrace(const std::string& text) {
    calls.push_back(text);
}

} // namespace vorn_platform

using namespace vorn_platform;

// The frequency is written even when it is 0, and the call then returns FALSE.
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* result) {
    result->QuadPart = frequency;
    return frequency != 0 ? TRUE : FALSE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* result) {
    result->QuadPart = counter;
    return TRUE;
}

DWORD WINAPI timeGetTime(void) {
    return milliseconds;
}

const std::vector<std::string>& FakePlatformCalls() {
    return calls;
}
void FakePlatformClearCalls() {
    calls.clear();
}

void FakePlatformFail(const char* function, bool fail) {
    if (fail)
        refused.insert(function);
    else
        refused.erase(function);
}

// Clears the flag rather than the list, so the default pixel format comes back on next use.
// Modules, message boxes, windows and GDI objects are then reset by their own owners.
void FakePlatformReset() {
    refused.clear();
    calls.clear();
    formatsSet = false;
    swaps = 0;
    frequency = 1000000;
    counter = 0;
    milliseconds = 0;
    cursor = POINT{0, 0};
    keys.clear();
    cursorVisible = true;
    startMode = currentMode = DisplayMode{1024, 768, 32, 60};
    clientEdge = 0;
    dropsOnAccept.clear();
    PlatformResetModules();
    PlatformClearMessageBoxes();
    ResetWindows();
    ResetGdi();
}

// An empty list stays empty, because the flag blocks the default, and ChoosePixelFormat then
// returns 0.
void FakeSetPixelFormats(const std::vector<PIXELFORMATDESCRIPTOR>& list) {
    formats = list;
    formatsSet = true;
}

int FakeSwapCount() {
    return swaps;
}

void FakeSetPerformanceFrequency(int64_t value) {
    frequency = value;
}
void FakeSetPerformanceCounter(int64_t value) {
    counter = value;
}
void FakeSetTime(DWORD value) {
    milliseconds = value;
}

void FakeSetCursorPos(LONG x, LONG y) {
    cursor = POINT{x, y};
}
void FakeSetKeyState(int virtualKey, SHORT state) {
    keys[virtualKey] = state;
}
bool FakeCursorVisible() {
    return cursorVisible;
}

void FakeTurnWheel(HWND window, int delta) {
    // The delta is clamped to a SHORT, so 40000 becomes 32767. Any non-zero key state counts as
    // held.
    SHORT  clamped = static_cast<SHORT>(delta < -32768 ? -32768 : delta > 32767 ? 32767 : delta);
    WPARAM keys = 0;
    if (BackendKeyState(VK_LBUTTON))
        keys |= MK_LBUTTON;
    if (BackendKeyState(VK_RBUTTON))
        keys |= MK_RBUTTON;
    if (BackendKeyState(VK_SHIFT) || BackendKeyState(VK_LSHIFT))
        keys |= MK_SHIFT;
    // The high word of wParam carries the delta and the low word the held keys; lParam carries the
    // cursor set by FakeSetCursorPos.
    QueueMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(keys, clamped), MAKELPARAM(cursor.x, cursor.y));
}

bool FakeDropFiles(HWND window, const std::vector<std::string>& paths) {
    return QueueDroppedFiles(window, paths);
}

void FakeDropFilesOnceAccepted(const std::vector<std::string>& paths) {
    dropsOnAccept.push_back(paths);
}

void FakeSetApplicationActive(bool active) {
    SetApplicationActive(active);
}

// Sets both modes, so a later ChangeDisplaySettingsA with a null mode keeps this depth.
void FakeSetBitsPerPixel(int bitsPerPixel) {
    startMode.bitsPerPixel = currentMode.bitsPerPixel = bitsPerPixel;
}
void FakeSetClientEdge(int pixels) {
    clientEdge = pixels;
}
void FakeSetDisplaySize(int width, int height) {
    startMode.width = currentMode.width = width;
    startMode.height = currentMode.height = height;
}

// Only logged; the fake has no offscreen mode to switch to.
void PlatformPreferOffscreen() {
    BackendTrace("PlatformPreferOffscreen");
}

// The fake windows stand for shown ones.
bool PlatformDrawsOffscreen() {
    return false;
}

// The fake display always opens; a failed window comes from FakePlatformFail.
const char* PlatformDisplayProblem() {
    return nullptr;
}
