// USER32's input, cursor, activation, display-mode and wsprintfA functions on the fake backend
// (wsprintfA and the checks of ChangeDisplaySettingsA are shared with the SDL2 backend).
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

std::vector<std::pair<HWND, WPARAM>> activations;

LRESULT CALLBACK ActivationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ACTIVATEAPP)
        activations.push_back({window, wParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatformReset();
        activations.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &ActivationProc;
        windowClass.lpszClassName = "INPUTTEST";
        RegisterClassA(&windowClass);
        FakePlatformClearCalls();
    }
    static HWND MakeWindow() {
        return CreateWindowExA(0, "INPUTTEST", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr,
                               nullptr);
    }
    static void DispatchAll() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
};

TEST_F(InputTest, CursorAndKeysReadWhatTheTestInjected) {
    POINT point{-1, -1};
    EXPECT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    FakeSetCursorPos(-20, 1080);
    EXPECT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, -20);
    EXPECT_EQ(point.y, 1080);
    EXPECT_FALSE(GetCursorPos(nullptr));
    FakePlatformFail("GetCursorPos");
    EXPECT_FALSE(GetCursorPos(&point));

    for (int key : {VK_LBUTTON, VK_RBUTTON, VK_LSHIFT, VK_RSHIFT, VK_ESCAPE})
        EXPECT_EQ(GetAsyncKeyState(key), 0) << key;
    FakeSetKeyState(VK_LSHIFT, static_cast<SHORT>(0x8000));
    FakeSetKeyState(VK_RBUTTON, 1);
    EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), static_cast<SHORT>(0x8000));
    EXPECT_EQ(GetAsyncKeyState(VK_RBUTTON), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_RSHIFT), 0);
    EXPECT_EQ(GetAsyncKeyState(0), 0);
    EXPECT_EQ(GetAsyncKeyState(0x1000), 0);
    FakePlatformReset();
    EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT), 0);
    EXPECT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 0);
}

TEST_F(InputTest, OnlyPredefinedCursorsAndIconsLoadAndNullHidesTheCursor) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    HICON   application = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(application, nullptr);
    EXPECT_NE(arrow, application);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    // The program's module carries no resources; names and unknown identifiers find nothing.
    HINSTANCE program = reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr));
    EXPECT_EQ(LoadIconA(program, IDI_APPLICATION), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, "ARROW"), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);

    EXPECT_TRUE(FakeCursorVisible());
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_FALSE(FakeCursorVisible());
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_TRUE(FakeCursorVisible());
    EXPECT_EQ(SetCursor(application), nullptr); // an icon is no cursor: nothing changes
    EXPECT_TRUE(FakeCursorVisible());

    Texts calls = FakePlatformCalls();
    Texts expected = {
        "LoadCursorA(null, 32512)", "LoadIconA(null, 32512)",     "LoadCursorA(null, 32512)",
        "GetModuleHandleA(null)",   "LoadIconA(instance, 32512)", "LoadCursorA(null, ARROW)",
        "LoadCursorA(null, 1)",     "SetCursor(32512)",           "SetCursor(null)",
        "SetCursor(32512)",         "SetCursor(unknown)"};
    EXPECT_EQ(calls, expected);
}

TEST_F(InputTest, ShowingOrFocusingAWindowActivatesTheApplicationOnce) {
    HWND first = MakeWindow();
    HWND second = MakeWindow();
    DispatchAll();
    EXPECT_TRUE(activations.empty()); // made hidden: nothing yet
    ShowWindow(first, SW_SHOWDEFAULT);
    UpdateWindow(first);
    SetFocus(first);
    ShowWindow(second, SW_SHOW);
    DispatchAll();
    using Activations = std::vector<std::pair<HWND, WPARAM>>;
    EXPECT_EQ(activations, (Activations{{first, 1}, {second, 1}}));

    activations.clear();
    FakeSetApplicationActive(false);
    FakeSetApplicationActive(false);
    SetFocus(second);
    DispatchAll();
    EXPECT_EQ(activations, (Activations{{first, 0}, {second, 0}, {first, 1}, {second, 1}}));

    // Once every window is gone the next one shown starts the application again.
    DestroyWindow(first);
    DestroyWindow(second);
    activations.clear();
    HWND third = MakeWindow();
    ShowWindow(third, SW_SHOW);
    DispatchAll();
    EXPECT_EQ(activations, (Activations{{third, 1}}));
}

TEST_F(InputTest, DisplaySettingsChangeAndRestore) {
    // Restoring when nothing changed is harmless.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    HDC      screen = GetDC(nullptr);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    mode.dmBitsPerPel = 16;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 640);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 480);
    // Fields that dmFields leaves out keep the current values.
    DEVMODEA widthOnly{};
    widthOnly.dmSize = sizeof widthOnly;
    widthOnly.dmFields = DM_PELSWIDTH;
    widthOnly.dmPelsWidth = 800;
    widthOnly.dmPelsHeight = 1;
    EXPECT_EQ(ChangeDisplaySettingsA(&widthOnly, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), 480);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);

    DEVMODEA bad = mode;
    bad.dmPelsWidth = 0;
    EXPECT_EQ(ChangeDisplaySettingsA(&bad, 0), DISP_CHANGE_BADMODE);
    bad = mode;
    bad.dmPelsHeight = 0xFFFFFFFFu;
    EXPECT_EQ(ChangeDisplaySettingsA(&bad, 0), DISP_CHANGE_BADMODE);
    bad = mode;
    bad.dmSize = 20;
    EXPECT_EQ(ChangeDisplaySettingsA(&bad, 0), DISP_CHANGE_BADPARAM);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 1), DISP_CHANGE_BADFLAGS); // CDS_UPDATEREGISTRY
    FakePlatformFail("ChangeDisplaySettingsA");
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_FAILED);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);

    Texts changes;
    for (const std::string& call : FakePlatformCalls())
        if (call.rfind("ChangeDisplaySettingsA", 0) == 0)
            changes.push_back(call);
    EXPECT_EQ(changes[0], "ChangeDisplaySettingsA(null, 0)");
    EXPECT_EQ(changes[1], "ChangeDisplaySettingsA(0x5C0000, 16, 640, 480, 0, 2)");
}

TEST_F(InputTest, WsprintfFormatsIntegersLikeWindows) {
    struct Case {
        const char* format;
        int         value;
        const char* expected;
    };
    const Case cases[] = {
        {"FPS: %03d", 80, "FPS: 080"},
        {"FPS: %03d", 59, "FPS: 059"},
        {"FPS: %03d", 1200, "FPS: 1200"},
        {"FPS: %03d", 0, "FPS: 000"},
        {"%d", -5, "-5"},
        {"%05d", -42, "-0042"},
        {"%-4d|", 7, "7   |"},
        {"%4i", 12, "  12"},
        {"%.3d", 7, "007"},
        {"%d", INT32_MIN, "-2147483648"},
        {"%u", -1, "4294967295"},
        {"%x", 255, "ff"},
        {"%#X", 255, "0XFF"},
        {"%08lx", 0xBEEF, "0000beef"},
        {"%ld", 9, "9"},
        {"%c!", 'z', "z!"},
        {"100%% %d", 1, "100% 1"},
        {"%q%d", 3, "q3"},
    };
    for (const Case& c : cases) {
        char buffer[1024];
        int  length = wsprintfA(buffer, c.format, c.value);
        EXPECT_STREQ(buffer, c.expected) << c.format;
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected))) << c.format;
    }
}

TEST_F(InputTest, WsprintfFormatsStringsAndStopsAt1024Bytes) {
    char buffer[1100];
    EXPECT_EQ(wsprintfA(buffer, "%s", "Mesa llvmpipe"), 13);
    EXPECT_STREQ(buffer, "Mesa llvmpipe");
    wsprintfA(buffer, "[%6s|%-6s|%.2s]", "ab", "cd", "efgh");
    EXPECT_STREQ(buffer, "[    ab|cd    |ef]");
    wsprintfA(buffer, "%s", static_cast<const char*>(nullptr));
    EXPECT_STREQ(buffer, "(null)");
    wsprintfA(buffer, "%s and %s", "one", "two");
    EXPECT_STREQ(buffer, "one and two");

    std::string long_(2000, 'x');
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(wsprintfA(buffer, "%s%d", long_.c_str(), 5), 1023);
    EXPECT_EQ(buffer[1022], 'x');
    EXPECT_EQ(buffer[1023], '\0');
    EXPECT_EQ(buffer[1024], '#'); // nothing past the limit
    EXPECT_EQ(wsprintfA(buffer, "%2000d", 1), 1023);
    EXPECT_EQ(buffer[1024], '#');
}

} // namespace
