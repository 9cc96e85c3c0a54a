// Dropped files (SHELL32's DragAcceptFiles, DragQueryFileA, DragFinish), the mouse wheel and
// MsgWaitForMultipleObjects on the fake backend, whose events the tests post.
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every message RecordingProc handles, in arrival order; it is shared by all tests and SetUp
// empties it only after the window exists, so messages sent during creation are never counted.
std::vector<MSG> received;

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    received.push_back(msg);
    // The message is recorded first and the default handling still runs, so the window behaves as
    // it would without the recorder.
    return DefWindowProcA(window, message, wParam, lParam);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatformReset();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &RecordingProc;
        windowClass.lpszClassName = "SHELLTEST";
        RegisterClassA(&windowClass);
        window = CreateWindowExA(0, "SHELLTEST", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        received.clear();
    }
    // The messages of one kind that the window got.
    std::vector<MSG> Received(UINT message) {
        // Posted messages reach RecordingProc only when they are dispatched, so the queue is
        // drained before the log is filtered.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::vector<MSG> found;
        for (const MSG& m : received)
            if (m.message == message)
                found.push_back(m);
        return found;
    }
    HWND window = nullptr;
};

TEST_F(ShellTest, AWindowGetsDroppedFilesOnlyOnceItAcceptsThem) {
    // Until DragAcceptFiles turns acceptance on, FakeDropFiles returns false and posts nothing.
    EXPECT_FALSE(FakeDropFiles(window, {"/tmp/a.glb"}));
    EXPECT_TRUE(Received(WM_DROPFILES).empty());

    DragAcceptFiles(window, TRUE);
    EXPECT_FALSE(FakeDropFiles(window, {})); // an empty drop is no drop
    ASSERT_TRUE(FakeDropFiles(window, {"/tmp/a.glb", "/home/u/My Models/b.obj"}));
    std::vector<MSG> drops = Received(WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    HDROP drop = reinterpret_cast<HDROP>(drops[0].wParam);
    // The index 0xFFFFFFFF asks for the file count, and a null buffer asks for a name's length
    // without its terminator: "/home/u/" 8 + "My Models/" 10 + "b.obj" 5 = 23.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 23u);
    char buffer[64];
    EXPECT_EQ(DragQueryFileA(drop, 1, buffer, sizeof buffer), 23u);
    EXPECT_STREQ(buffer, "/home/u/My Models/b.obj");
    EXPECT_EQ(DragQueryFileA(drop, 0, buffer, 5), 4u); // cut to fit, with its zero
    EXPECT_STREQ(buffer, "/tmp");
    // Index 2 is past the last of the two files, so nothing is copied and 0 comes back.
    EXPECT_EQ(DragQueryFileA(drop, 2, buffer, sizeof buffer), 0u);

    DragFinish(drop); // the handle is gone: queries find nothing
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u);

    DragAcceptFiles(window, FALSE);
    EXPECT_FALSE(FakeDropFiles(window, {"/tmp/a.glb"}));
}

TEST_F(ShellTest, TheWheelCarriesItsSignedDistanceButtonsAndCursor) {
    // The cursor is placed before the first turn and comes back as lParam, x in the low word and y
    // in the high word.
    FakeSetCursorPos(300, 200);
    FakeTurnWheel(window, WHEEL_DELTA);
    // Setting the high bit marks left shift as down, so only the second turn carries MK_SHIFT in
    // wParam's low word.
    FakeSetKeyState(VK_LSHIFT, static_cast<SHORT>(0x8000));
    FakeTurnWheel(window, -2 * WHEEL_DELTA);
    std::vector<MSG> turns = Received(WM_MOUSEWHEEL);
    ASSERT_EQ(turns.size(), 2u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(turns[0].wParam), WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(turns[0].wParam), 0);
    EXPECT_EQ(turns[0].lParam, MAKELPARAM(300, 200));
    // The high word of wParam is signed: two notches back, -2 times 120, reads -240.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(turns[1].wParam), -240);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(turns[1].wParam), MK_SHIFT);
}

TEST_F(ShellTest, MsgWaitReturnsForAMessageAndTimesOutWithoutOne) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // With the queue drained and no handles, the 50 ms wait runs out; once a message is posted,
    // the same wait returns WAIT_OBJECT_0, which is WAIT_OBJECT_0 plus the zero handle count.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), WAIT_TIMEOUT);
    PostMessageA(window, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT), WAIT_OBJECT_0);
    HANDLE none = nullptr;
    // A null handle in the list makes the wait fail.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &none, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
}

} // namespace
