// The display and the cursor on SDL: the current mode for GetDeviceCaps, mode changes for
// ChangeDisplaySettingsA, and the cursor shapes for SetCursor. SDL changes the video mode only
// for a fullscreen window, so a change takes the program's first window fullscreen in the mode
// and undoing it returns that window to the desktop; with no window a change fails.
#include "platform/sdl2/Sdl2Internal.h"

#include <map>

namespace vorn_platform {
namespace {

// The SDL cursor for each predefined cursor identifier.
struct CursorMapping {
    int              id;
    SDL_SystemCursor cursor;
};

const CursorMapping cursorMappings[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW},     // IDC_ARROW
    {32513, SDL_SYSTEM_CURSOR_IBEAM},     // IDC_IBEAM
    {32514, SDL_SYSTEM_CURSOR_WAIT},      // IDC_WAIT
    {32515, SDL_SYSTEM_CURSOR_CROSSHAIR}, // IDC_CROSS
    {32516, SDL_SYSTEM_CURSOR_ARROW},     // IDC_UPARROW
    {32642, SDL_SYSTEM_CURSOR_SIZENWSE},  // IDC_SIZENWSE
    {32643, SDL_SYSTEM_CURSOR_SIZENESW},  // IDC_SIZENESW
    {32644, SDL_SYSTEM_CURSOR_SIZEWE},    // IDC_SIZEWE
    {32645, SDL_SYSTEM_CURSOR_SIZENS},    // IDC_SIZENS
    {32646, SDL_SYSTEM_CURSOR_SIZEALL},   // IDC_SIZEALL
    {32648, SDL_SYSTEM_CURSOR_NO},        // IDC_NO
    {32649, SDL_SYSTEM_CURSOR_HAND},      // IDC_HAND
    {32650, SDL_SYSTEM_CURSOR_WAITARROW}, // IDC_APPSTARTING
};

std::map<int, SDL_Cursor*> cursors;                    // made on first use, kept
HWND                       fullscreenWindow = nullptr; // the window a mode change took over

int BitsPerPixel(Uint32 format) {
    return SDL_BYTESPERPIXEL(format) == 4 ? 32 : SDL_BITSPERPIXEL(format);
}

bool Matches(const SDL_DisplayMode& mode, const DisplayMode& wanted) {
    return mode.w == wanted.width && mode.h == wanted.height &&
           BitsPerPixel(mode.format) == wanted.bitsPerPixel &&
           (wanted.frequency == 0 || mode.refresh_rate == wanted.frequency);
}

// The first of the display's modes that matches (SDL lists the highest refresh rate first).
bool FindMode(const DisplayMode& wanted, SDL_DisplayMode* found) {
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i)
        if (SDL_GetDisplayMode(0, i, found) == 0 && Matches(*found, wanted))
            return true;
    return false;
}

SDL_Cursor* CursorFor(int id) {
    auto known = cursors.find(id);
    if (known != cursors.end())
        return known->second;
    for (const CursorMapping& mapping : cursorMappings)
        if (mapping.id == id)
            return cursors[id] = SDL_CreateSystemCursor(mapping.cursor);
    return nullptr;
}

LONG RestoreDesktop() {
    WindowRecord* window = FindWindowRecord(fullscreenWindow);
    fullscreenWindow = nullptr;
    if (window && NativeWindow(*window) && SDL_SetWindowFullscreen(NativeWindow(*window), 0) != 0)
        return DISP_CHANGE_FAILED;
    return DISP_CHANGE_SUCCESSFUL;
}

} // namespace

DisplayMode BackendDisplayMode() {
    SDL_DisplayMode mode;
    if (!EnsureVideo() || SDL_GetCurrentDisplayMode(0, &mode) != 0)
        return DisplayMode{};
    return DisplayMode{mode.w, mode.h, BitsPerPixel(mode.format), mode.refresh_rate};
}

// The current mode is accepted as it is; any other must be one of the display's modes.
LONG BackendChangeDisplayMode(const DisplayMode* mode, bool testOnly) {
    if (!EnsureVideo())
        return DISP_CHANGE_FAILED;
    if (!mode)
        return testOnly ? DISP_CHANGE_SUCCESSFUL : RestoreDesktop();
    SDL_DisplayMode current, found;
    if (SDL_GetCurrentDisplayMode(0, &current) == 0 && Matches(current, *mode))
        return DISP_CHANGE_SUCCESSFUL;
    if (!FindMode(*mode, &found))
        return DISP_CHANGE_BADMODE;
    if (testOnly)
        return DISP_CHANGE_SUCCESSFUL;
    WindowRecord* window = FindWindowRecord(fullscreenWindow);
    if (!window)
        window = FirstWindow();
    if (!window || !NativeWindow(*window))
        return DISP_CHANGE_FAILED;
    if (SDL_SetWindowDisplayMode(NativeWindow(*window), &found) != 0 ||
        SDL_SetWindowFullscreen(NativeWindow(*window), SDL_WINDOW_FULLSCREEN) != 0)
        return DISP_CHANGE_FAILED;
    fullscreenWindow = window->handle;
    return DISP_CHANGE_SUCCESSFUL;
}

void BackendShowCursor(bool visible, int cursorId) {
    if (!EnsureVideo())
        return;
    if (visible)
        if (SDL_Cursor* cursor = CursorFor(cursorId))
            SDL_SetCursor(cursor);
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

} // namespace vorn_platform
