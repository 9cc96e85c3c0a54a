// SDL events as window messages, and the input state that GetCursorPos and GetAsyncKeyState read.
// One translation per event kind: window events, keys (SDL key to virtual-key code), mouse motion,
// mouse buttons, the wheel and dropped files. It does not produce WM_CHAR or non-client messages.
#include "platform/sdl2/Sdl2Internal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vorn_platform {
namespace {

// The virtual-key code of an SDL key, as WM_KEYDOWN carries it (Shift, Ctrl and Alt as the
// generic VK_SHIFT, VK_CONTROL and VK_MENU); 0 for a key that has none here.
int VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + (key - SDLK_F1);
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
    switch (key) {
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_RETURN:
        return VK_RETURN;
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_PAUSE:
        return VK_PAUSE;
    case SDLK_PAGEUP:
        return VK_PRIOR;
    case SDLK_PAGEDOWN:
        return VK_NEXT;
    case SDLK_END:
        return VK_END;
    case SDLK_HOME:
        return VK_HOME;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_INSERT:
        return VK_INSERT;
    case SDLK_DELETE:
        return VK_DELETE;
    case SDLK_KP_0:
        return VK_NUMPAD0;
    case SDLK_LSHIFT:
        return VK_SHIFT;
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
        return VK_CONTROL;
    case SDLK_RCTRL:
        return VK_CONTROL;
    case SDLK_LALT:
        return VK_MENU;
    case SDLK_RALT:
        return VK_MENU;
    default:
        return 0;
    }
}

// Keys that GetAsyncKeyState tells apart by side, with the keys they are read from.
struct SidedKey {
    int          virtualKey;
    SDL_Scancode first, second; // second is SDL_SCANCODE_UNKNOWN for a one-sided key
};

const SidedKey sidedKeys[] = {
    {VK_LSHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_UNKNOWN},
    {VK_RSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_UNKNOWN},
    {VK_LCONTROL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_UNKNOWN},
    {VK_RCONTROL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_UNKNOWN},
    {VK_LMENU, SDL_SCANCODE_LALT, SDL_SCANCODE_UNKNOWN},
    {VK_RMENU, SDL_SCANCODE_RALT, SDL_SCANCODE_UNKNOWN},
    {VK_SHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
    {VK_CONTROL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
    {VK_MENU, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
};

// Mouse buttons as virtual keys, with their SDL button masks.
struct ButtonKey {
    int    virtualKey;
    Uint32 mask;
};

const ButtonKey buttonKeys[] = {
    {VK_LBUTTON, SDL_BUTTON_LMASK},   {VK_RBUTTON, SDL_BUTTON_RMASK},
    {VK_MBUTTON, SDL_BUTTON_MMASK},   {VK_XBUTTON1, SDL_BUTTON_X1MASK},
    {VK_XBUTTON2, SDL_BUTTON_X2MASK},
};

constexpr SHORT kKeyDown = static_cast<SHORT>(0x8000);

WPARAM MouseKeys(Uint32 buttons) {
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK)
        keys |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        keys |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        keys |= MK_MBUTTON;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT)
        keys |= MK_SHIFT;
    if (mod & KMOD_CTRL)
        keys |= MK_CONTROL;
    return keys;
}

void PostWindowEvent(const SDL_WindowEvent& event) {
    HWND window = WindowOfNativeId(event.windowID);
    if (!window)
        return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        QueueMessage(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_ENTER:
        QueueMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        SetApplicationActive(true);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (WindowRecord* record = FindWindowRecord(window)) {
            record->width = event.data1, record->height = event.data2;
            QueueMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(event.data1, event.data2));
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Focus passing to another of the program's windows keeps the application active.
        if (!SDL_GetKeyboardFocus() || !WindowOfNativeId(SDL_GetWindowID(SDL_GetKeyboardFocus())))
            SetApplicationActive(false);
        break;
    default:
        break;
    }
}

// Keys go down and up as WM_KEYDOWN and WM_KEYUP, or as WM_SYSKEYDOWN and WM_SYSKEYUP with Alt
// or for F10. lParam: repeat count 1, bit 30 for a repeat or a release, bit 31 for a release.
void PostKeyEvent(const SDL_KeyboardEvent& event) {
    HWND window = WindowOfNativeId(event.windowID);
    int  virtualKey = VirtualKeyOf(event.keysym.sym);
    if (!window || !virtualKey)
        return;
    bool down = event.type == SDL_KEYDOWN;
    bool system = (event.keysym.mod & KMOD_ALT) || virtualKey == VK_MENU || virtualKey == VK_F10;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lParam = 1;
    if (!down || event.repeat)
        lParam |= LPARAM(1) << 30;
    if (!down)
        lParam |= LPARAM(1) << 31;
    QueueMessage(window, message, static_cast<WPARAM>(virtualKey), lParam);
}

// Every movement over a window asks for its cursor (WM_SETCURSOR), then reports the position in
// client pixels (WM_MOUSEMOVE).
void PostMouseMotion(const SDL_MouseMotionEvent& event) {
    HWND window = WindowOfNativeId(event.windowID);
    if (!window)
        return;
    QueueMessage(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    QueueMessage(window, WM_MOUSEMOVE, MouseKeys(event.state), MAKELPARAM(event.x, event.y));
}

void PostMouseButton(const SDL_MouseButtonEvent& event) {
    HWND window = WindowOfNativeId(event.windowID);
    if (!window)
        return;
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (event.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    default:
        return;
    }
    QueueMessage(window, message, MouseKeys(SDL_GetMouseState(nullptr, nullptr)),
                 MAKELPARAM(event.x, event.y));
}

// The cursor in screen pixels, as WM_MOUSEWHEEL carries it: the window's position plus the
// pointer's place in it.
LPARAM ScreenCursor(HWND window) {
    int x = 0, y = 0, left = 0, top = 0;
    SDL_GetMouseState(&x, &y);
    if (WindowRecord* record = FindWindowRecord(window))
        if (SDL_Window* native = NativeWindow(*record))
            SDL_GetWindowPosition(native, &left, &top);
    return MAKELPARAM(x + left, y + top);
}

// One notch is WHEEL_DELTA; finer wheels and touchpads give parts of it. Sideways turns and
// movements smaller than one unit post nothing.
void PostMouseWheel(const SDL_MouseWheelEvent& event) {
    HWND window = WindowOfNativeId(event.windowID);
    if (!window)
        return;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    float turned = event.preciseY;
#else
    float turned = static_cast<float>(event.y);
#endif
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED)
        turned = -turned;
    long delta = std::lround(turned * WHEEL_DELTA);
    delta = std::max(-32768L, std::min(32767L, delta));
    if (delta == 0)
        return;
    WPARAM keys = MouseKeys(SDL_GetMouseState(nullptr, nullptr));
    QueueMessage(window, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<SHORT>(delta)),
                 ScreenCursor(window));
}

// The files of one drag arrive between SDL_DROPBEGIN and SDL_DROPCOMPLETE and go to the window
// as one WM_DROPFILES; a file that comes outside such a pair is a drop of its own.
struct PendingDrop {
    bool                     open = false;
    Uint32                   windowId = 0;
    std::vector<std::string> paths;
};
PendingDrop pendingDrop;

// The window a drop came to; SDL names none when the files land on the application itself.
HWND DropTarget(Uint32 windowId) {
    if (HWND window = WindowOfNativeId(windowId))
        return window;
    WindowRecord* first = windowId ? nullptr : FirstWindow();
    return first ? first->handle : nullptr;
}

void PostDrop(const SDL_DropEvent& event) {
    switch (event.type) {
    case SDL_DROPBEGIN:
        pendingDrop = PendingDrop{true, event.windowID, {}};
        break;
    case SDL_DROPFILE:
        if (!pendingDrop.open) {
            QueueDroppedFiles(DropTarget(event.windowID), {event.file});
            break;
        }
        pendingDrop.paths.push_back(event.file);
        break;
    case SDL_DROPCOMPLETE:
        QueueDroppedFiles(DropTarget(pendingDrop.windowId), pendingDrop.paths);
        pendingDrop = PendingDrop{};
        break;
    default:
        break;
    }
}

} // namespace

void PostFromEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        PostWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        PostKeyEvent(event.key);
        break;
    case SDL_MOUSEMOTION:
        PostMouseMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        PostMouseButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        PostMouseWheel(event.wheel);
        break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPCOMPLETE:
        PostDrop(event.drop);
        if (event.type == SDL_DROPFILE)
            SDL_free(event.drop.file);
        break;
    default:
        break; // SDL_QUIT among them: closing goes through each window's WM_CLOSE
    }
}

void BackendPumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        PostFromEvent(event);
}

// Sleeps in SDL until the next event arrives (the X connection is waited on, not polled).
bool BackendWaitEvent() {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_Event event;
    if (!SDL_WaitEvent(&event))
        return false;
    PostFromEvent(event);
    return true;
}

bool BackendWaitEventTimeout(DWORD milliseconds) {
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    SDL_Event event;
    int       limit = milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(milliseconds);
    if (!SDL_WaitEventTimeout(&event, limit))
        return false;
    PostFromEvent(event);
    return true;
}

// SDL tells the display that its windows take drops while its drop events are enabled; they stay
// enabled for every window once one accepts files.
void BackendAcceptFiles(WindowRecord&, bool accept) {
    if (accept && EnsureVideo()) {
        SDL_EventState(SDL_DROPBEGIN, SDL_ENABLE);
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_EventState(SDL_DROPCOMPLETE, SDL_ENABLE);
    }
}

// Over one of the program's windows (or while a drag keeps the pointer captured) the window's
// last motion event gives the position, since SDL's global state can miss pointer warps; elsewhere
// SDL asks the display.
bool BackendCursorPos(POINT* point) {
    if (!EnsureVideo())
        return false;
    int         x = 0, y = 0;
    SDL_Window* focus = SDL_GetMouseFocus();
    if (focus && WindowOfNativeId(SDL_GetWindowID(focus))) {
        int left = 0, top = 0;
        SDL_PumpEvents();
        SDL_GetMouseState(&x, &y);
        SDL_GetWindowPosition(focus, &left, &top);
        x += left;
        y += top;
    } else {
        SDL_GetGlobalMouseState(&x, &y);
    }
    *point = POINT{x, y};
    return true;
}

// Mouse buttons are read from the pointer; keys from SDL's keyboard state, which follows the
// key events of the program's focused window.
SHORT BackendKeyState(int virtualKey) {
    if (!EnsureVideo())
        return 0;
    for (const ButtonKey& button : buttonKeys)
        if (button.virtualKey == virtualKey)
            return (SDL_GetGlobalMouseState(nullptr, nullptr) & button.mask) ? kKeyDown : 0;
    SDL_PumpEvents();
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    for (const SidedKey& key : sidedKeys)
        if (key.virtualKey == virtualKey)
            return state[key.first] || (key.second && state[key.second]) ? kKeyDown : 0;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code)
        if (state[code] &&
            VirtualKeyOf(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(code))) == virtualKey)
            return kKeyDown;
    return 0;
}

} // namespace vorn_platform
