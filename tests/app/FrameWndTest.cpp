// FrameWnd and its window procedure on the fake platform: the window's creation and each failing
// step, release, and the four handled messages.
#include "AppFixture.h"

namespace {

using Texts = std::vector<std::string>;

class FrameWndTest : public AppFixture {};

TEST_F(FrameWndTest, CreatesTheBorderlessWindowAtTheTopLeft) {
    FrameWnd frame;
    ASSERT_TRUE(frame.Create("Vorn Test", nullptr, 800, 600));
    EXPECT_NE(mainWindow, nullptr);
    EXPECT_NE(frame.GetDeviceContext(), nullptr);
    Texts expected = {"LoadIconA(null, 32512)",
                      "LoadCursorA(null, 32512)",
                      "GetStockObject(0)",
                      "RegisterClassA(TORVA)",
                      "CreateWindowExA(768, TORVA, OpenGL 1.2 Example, 2248146944, 0, 0, 800, 600)",
                      "ShowWindow(10)",
                      "UpdateWindow",
                      "SetFocus",
                      "GetDC"};
    EXPECT_EQ(PlatformCalls({"LoadIconA", "LoadCursorA", "GetStockObject", "RegisterClassA",
                             "CreateWindowExA", "ShowWindow", "UpdateWindow", "SetFocus", "GetDC"}),
              expected);

    FakePlatformClearCalls();
    frame.Release();
    frame.Release();
    EXPECT_EQ(PlatformCalls({"ReleaseDC", "DestroyWindow"}), (Texts{"ReleaseDC", "DestroyWindow"}));
    EXPECT_EQ(mainWindow, nullptr);
    EXPECT_EQ(frame.GetDeviceContext(), nullptr);
}

// The extended style gives the window a client edge (2 pixels a side on Windows): the window is
// sized so that the client area, where the picture goes, is the size asked for.
TEST_F(FrameWndTest, TheClientAreaIsTheSizeAskedForWhateverTheEdge) {
    for (int edge : {0, 2}) {
        FakePlatformReset();
        mainWindow = nullptr;
        FakeSetClientEdge(edge);
        FrameWnd frame;
        ASSERT_TRUE(frame.Create("Vorn Test", nullptr, 800, 600));
        std::string size = std::to_string(800 + 2 * edge) + ", " + std::to_string(600 + 2 * edge);
        EXPECT_EQ(PlatformCalls({"AdjustWindowRectEx", "CreateWindowExA"}),
                  (Texts{"AdjustWindowRectEx(2248146944, 0, 768)",
                         "CreateWindowExA(768, TORVA, OpenGL 1.2 Example, 2248146944, 0, 0, " +
                             size + ")"}))
            << edge;
        RECT client;
        ASSERT_TRUE(GetClientRect(mainWindow, &client));
        EXPECT_EQ(client.right - client.left, 800) << edge;
        EXPECT_EQ(client.bottom - client.top, 600) << edge;
    }
}

TEST_F(FrameWndTest, EachFailingStepFailsCreate) {
    for (const char* step : {"RegisterClassA", "CreateWindowExA", "GetDC"}) {
        SetUp();
        FakePlatformFail(step);
        FrameWnd frame;
        EXPECT_FALSE(frame.Create("Vorn Test", nullptr, 800, 600)) << step;
        EXPECT_EQ(frame.GetDeviceContext(), nullptr) << step;
        frame.Release();
        EXPECT_EQ(mainWindow, nullptr) << step;
    }
}

TEST_F(FrameWndTest, TheWindowProcedureHandlesFourMessages) {
    FrameWnd frame;
    ASSERT_TRUE(frame.Create("Vorn Test", nullptr, 800, 600));
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) // whatever the start left waiting
        ;
    EXPECT_EQ(FrameWndProc(mainWindow, WM_ACTIVATEAPP, 1, 0), 0);
    EXPECT_EQ(appActive, 1);
    EXPECT_EQ(FrameWndProc(mainWindow, WM_ACTIVATEAPP, 0, 0), 0);
    EXPECT_EQ(appActive, 0);

    FakePlatformClearCalls();
    EXPECT_EQ(FrameWndProc(mainWindow, WM_SETCURSOR, 0, HTCLIENT), 1);
    EXPECT_EQ(PlatformCalls({"SetCursor"}), Texts{"SetCursor(null)"});
    EXPECT_FALSE(FakeCursorVisible());

    EXPECT_EQ(FrameWndProc(mainWindow, WM_KEYDOWN, 'A', 0), 0); // swallowed
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(FrameWndProc(mainWindow, WM_KEYDOWN, VK_ESCAPE, 0), 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(msg.hwnd, mainWindow);

    // The close request goes to the default processing, which destroys the window; its
    // WM_DESTROY posts the quit message with code 0.
    DispatchMessageA(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 0u);
}

} // namespace
