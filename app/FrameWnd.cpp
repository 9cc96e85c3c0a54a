// FrameWnd: window class, window, device context and the window procedure.
#include "app/FrameWnd.h"

HWND    mainWindow = nullptr;
int32_t appActive = 0;

namespace {

const char* const windowClassName = "TORVA";
const char* const windowText = "OpenGL 1.2 Example";

bool cursorShown = false; // the popup hides the cursor; a normal window shows the arrow

} // namespace

LRESULT CALLBACK FrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_ACTIVATEAPP:
        appActive = static_cast<int32_t>(wParam);
        return 0;
    case WM_SETCURSOR:
        SetCursor(cursorShown ? LoadCursorA(nullptr, IDC_ARROW) : nullptr);
        return 1;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            PostMessageA(mainWindow, WM_CLOSE, 0, 0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

FrameWnd::FrameWnd() : deviceContext(nullptr) {
    className = "FrameWnd";
}

FrameWnd::~FrameWnd() {
    FrameWnd::Release();
}

void FrameWnd::Release() {
    if (deviceContext) {
        ReleaseDC(mainWindow, deviceContext);
        deviceContext = nullptr;
    }
    if (mainWindow) {
        DestroyWindow(mainWindow);
        mainWindow = nullptr;
    }
}

bool FrameWnd::Create(const char* title, HINSTANCE instance, int32_t width, int32_t height) {
    cursorShown = false;
    return Make(windowText, instance, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, width,
                height);
}

bool FrameWnd::CreateNormal(const char* title, HINSTANCE instance, int32_t width, int32_t height) {
    cursorShown = true;
    return Make(title, instance, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                CW_USEDEFAULT, CW_USEDEFAULT, width, height);
}

void FrameWnd::SetTitle(const char* title) {
    if (mainWindow)
        SetWindowTextA(mainWindow, title);
}

bool FrameWnd::Make(const char* text, HINSTANCE instance, DWORD style, int32_t x, int32_t y,
                    int32_t width, int32_t height) {
    WNDCLASSA windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = &FrameWndProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = windowClassName;
    if (!RegisterClassA(&windowClass))
        return false;

    // The extended style draws edges inside the window; the window is sized so that its client
    // area, where the picture goes, is width by height.
    RECT frame = {0, 0, width, height};
    if (!AdjustWindowRectEx(&frame, style, FALSE, WS_EX_OVERLAPPEDWINDOW))
        frame = RECT{0, 0, width, height};
    mainWindow = CreateWindowExA(WS_EX_OVERLAPPEDWINDOW, windowClassName, text, style, x, y,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                 nullptr, instance, nullptr);
    if (!mainWindow)
        return false;
    ShowWindow(mainWindow, SW_SHOWDEFAULT);
    UpdateWindow(mainWindow);
    SetFocus(mainWindow);

    deviceContext = GetDC(mainWindow);
    return deviceContext != nullptr;
}
