// The SDL2 backend's hooks: libraries through dlopen (with the DLL-name table below), native
// windows through SDL, message boxes through SDL or stderr, clocks through POSIX. Events and
// input are in Events.cpp, the display and cursor in Display.cpp, text in Text.cpp.
#include "platform/PlatformDisplay.h"
#include "platform/sdl2/Sdl2Internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <map>
#include <string>

namespace vorn_platform {
namespace {

// DLL names that stand for a system library here, with the file names tried in order. Any other
// name loads only if a library of exactly that file name is found.
struct LibraryMapping {
    const char* dllName;
    const char* files[3];
    bool        wgl; // answers the WGL and pixel-format names itself
};

const LibraryMapping libraryMappings[] = {
    {"OPENGL32.DLL", {"libGL.so.1", "libGL.so", nullptr}, true},
};

std::map<Uint32, HWND> windowsById;  // SDL window id to window handle
std::string            videoProblem; // why the last start of the video failed; empty otherwise
bool                   preferOffscreen = false; // a run that only writes pictures

bool IsSet(const char* value) {
    return value && *value;
}

bool IsOffscreen(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

Uint32 WindowFlags(const WindowRecord& window, bool forOpenGL) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (forOpenGL)
        flags |= SDL_WINDOW_OPENGL;
    if ((window.style & WS_CAPTION) != WS_CAPTION)
        flags |= SDL_WINDOW_BORDERLESS;
    if (window.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    return flags;
}

} // namespace

bool DisplayPresent() {
    if (!EnsureVideo())
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && !IsOffscreen(driver);
}

HWND WindowOfNativeId(Uint32 id) {
    auto it = windowsById.find(id);
    return it == windowsById.end() ? nullptr : it->second;
}

// The driver the user names in SDL_VIDEODRIVER is used as named. Otherwise the offscreen driver
// is chosen directly when no display is set (no other driver is probed, so no library complains
// about the missing display) or the run only writes pictures, X11 when only DISPLAY is set, and
// SDL's choice with a Wayland display; a display that is set but cannot be opened is a failure,
// never a silent offscreen run.
bool EnsureVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* driver = nullptr;
    if (!IsSet(asked))
        driver = preferOffscreen || (!IsSet(x11) && !IsSet(wayland)) ? "offscreen"
                 : !IsSet(wayland)                                   ? "x11"
                                                                     : nullptr;
    // An empty SDL_VIDEODRIVER counts as unset, so the choice made here overrides it: SDL itself
    // would read the empty text as "try every driver" and open the display for a run that only
    // writes pictures.
    if (driver)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (IsSet(asked) || !IsOffscreen(SDL_GetCurrentVideoDriver()) ||
            (driver && IsOffscreen(driver))) {
            videoProblem.clear();
            return true;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO); // a display was set, but only offscreen drawing came
    }
    if (IsSet(asked))
        videoProblem =
            std::string("the video driver ") + asked + " cannot be started: " + SDL_GetError();
    else if (IsSet(x11))
        videoProblem = std::string("the display ") + x11 + " cannot be opened";
    else
        videoProblem = std::string("the Wayland display ") + wayland + " cannot be opened";
    return false;
}

SDL_Window* NativeWindow(const WindowRecord& window) {
    return static_cast<SDL_Window*>(window.native);
}

bool RecreateNativeWindow(WindowRecord& window, bool forOpenGL) {
    if (!EnsureVideo())
        return false;
    // Windows places a window at CW_USEDEFAULT as it sees fit; here the window manager does.
    int         x = window.x == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : window.x;
    int         y = window.y == CW_USEDEFAULT ? int(SDL_WINDOWPOS_UNDEFINED) : window.y;
    SDL_Window* created = SDL_CreateWindow(window.text.c_str(), x, y, window.width, window.height,
                                           WindowFlags(window, forOpenGL));
    if (!created)
        return false;
    if (SDL_Window* old = NativeWindow(window)) {
        windowsById.erase(SDL_GetWindowID(old));
        SDL_DestroyWindow(old);
    }
    window.native = created;
    windowsById[SDL_GetWindowID(created)] = window.handle;
    if (window.visible)
        SDL_ShowWindow(created);
    return true;
}

bool BackendOpenLibrary(const std::string& normalName, const char* fileName, void** native,
                        std::vector<PlatformExport>* exports) {
    for (const LibraryMapping& mapping : libraryMappings) {
        if (normalName != mapping.dllName)
            continue;
        for (const char* file : mapping.files) {
            if (!file)
                break;
            if ((*native = dlopen(file, RTLD_NOW | RTLD_LOCAL)) != nullptr) {
                if (mapping.wgl)
                    *exports = WglExports();
                return true;
            }
        }
        return false;
    }
    *native = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    return *native != nullptr;
}

FARPROC BackendLibrarySymbol(void* native, const char* name) {
    return reinterpret_cast<FARPROC>(dlsym(native, name));
}

void BackendCloseLibrary(void* native) {
    dlclose(native);
}

void BackendRegisterResidentModules() {
    PlatformRegisterModule("GDI32.DLL",
                           {{"SwapBuffers", PlatformProc(&Sdl2SwapBuffers)},
                            {"ChoosePixelFormat", PlatformProc(&Sdl2ChoosePixelFormat)},
                            {"DescribePixelFormat", PlatformProc(&Sdl2DescribePixelFormat)},
                            {"SetPixelFormat", PlatformProc(&Sdl2SetPixelFormat)}},
                           true);
}

bool BackendCreateWindow(WindowRecord& window) {
    return RecreateNativeWindow(window, false);
}

int BackendWindowEdge(DWORD, DWORD) {
    return 0;
}

void BackendDestroyWindow(WindowRecord& window) {
    if (SDL_Window* native = NativeWindow(window)) {
        windowsById.erase(SDL_GetWindowID(native));
        SDL_DestroyWindow(native);
    }
    window.native = nullptr;
}

// Without a window manager (the offscreen and dummy drivers) no focus event ever comes: a shown
// window counts as the active application.
void BackendShowWindow(WindowRecord& window, bool visible) {
    SDL_Window* native = NativeWindow(window);
    if (!native)
        return;
    if (!visible) {
        SDL_HideWindow(native);
        return;
    }
    SDL_ShowWindow(native);
    if (!DisplayPresent())
        SetApplicationActive(true);
}

POINT BackendClientOrigin(WindowRecord& window) {
    int left = window.x, top = window.y;
    if (SDL_Window* native = NativeWindow(window))
        SDL_GetWindowPosition(native, &left, &top);
    return POINT{left, top};
}

void BackendSetWindowText(WindowRecord& window) {
    if (SDL_Window* native = NativeWindow(window))
        SDL_SetWindowTitle(native, window.text.c_str());
}

// Raises the window and gives it the keyboard focus, which SDL asks of the X server directly, so
// that the window is focused even where no window manager runs.
void BackendSetFocus(WindowRecord& window) {
    SDL_Window* native = NativeWindow(window);
    if (!native)
        return;
    SDL_RaiseWindow(native);
    SDL_SetWindowInputFocus(native);
    if (!DisplayPresent() && window.visible)
        SetApplicationActive(true);
}

// Shows the box when a display is present; otherwise (or when SDL cannot show it) writes the
// caption and text to stderr, so that a run without a display never waits for a click.
int BackendShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & MB_ICONMASK) == MB_ICONERROR)
        flags = SDL_MESSAGEBOX_ERROR;
    if ((type & MB_ICONMASK) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    if (DisplayPresent() && SDL_ShowSimpleMessageBox(flags, caption, text, nullptr) == 0)
        return IDOK;
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return IDOK;
}

bool BackendRefuses(const char*) {
    return false;
}
void BackendTrace(const std::string&) {}

} // namespace vorn_platform

namespace {

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    frequency->QuadPart = 1000000000;
    return TRUE;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = MonotonicNanoseconds();
    return TRUE;
}

// Milliseconds of the monotonic clock, wrapping after 2^32 ms as the Windows count does.
DWORD WINAPI timeGetTime(void) {
    return static_cast<DWORD>(MonotonicNanoseconds() / 1000000);
}

void PlatformPreferOffscreen() {
    vorn_platform::preferOffscreen = true;
}

bool PlatformDrawsOffscreen() {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 &&
           vorn_platform::IsOffscreen(SDL_GetCurrentVideoDriver());
}

const char* PlatformDisplayProblem() {
    using namespace vorn_platform;
    return EnsureVideo() ? nullptr : videoProblem.c_str();
}
