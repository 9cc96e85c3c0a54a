// The platform core on the fake backend: module table, windows and device contexts, the
// message queue, message-box capture and the fake's refusals and clocks.
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Messages RecordingProc saw, oldest first; SetUp clears it, so each test compares it against the
// exact sequence its own calls produced.
std::vector<UINT> received;
// When true, every WM_DESTROY posts a quit with code 7, which the close test reads back from
// GetMessageA's wParam.
bool              quitOnDestroy = true;

// Records each message before the default handling, so the order in received is the order of
// dispatch.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back(message);
    if (message == WM_DESTROY && quitOnDestroy)
        PostQuitMessage(7);
    // Default handling is what turns the posted WM_CLOSE into WM_DESTROY in the close test.
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registered as the export grFoo; the test compares its address with what GetProcAddress returns
// and never calls it.
int WINAPI ExportedFunction() {
    return 42;
}

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets before the class is registered, so TORVA is new to the fake each time; a second
        // RegisterClassA of that name must return 0.
        FakePlatformReset();
        received.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &RecordingProc;
        windowClass.lpszClassName = "TORVA";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    HWND MakeWindow() {
        // WS_POPUP here is the 2147483648 that the refused-calls test finds in the call log.
        return CreateWindowExA(0, "TORVA", "OpenGL 1.2 Example", WS_POPUP, 0, 0, 800, 600, nullptr,
                               nullptr, nullptr, nullptr);
    }
};

TEST_F(PlatformTest, RegisteredModulesLoadByNameInAnyCaseAndCountReferences) {
    PlatformRegisterModule("3DFXVGL.DLL", {{"grFoo", PlatformProc(&ExportedFunction)}});
    // Registering only makes a module known; GetModuleHandleA finds it only after a LoadLibraryA.
    EXPECT_EQ(GetModuleHandleA("3dfxvgl.dll"), nullptr); // registered, not loaded
    // The name matches in any case and gains ".DLL" when it has no extension; each load adds one
    // reference.
    HMODULE module = LoadLibraryA("3dfxvgl");            // ".DLL" is implied
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadLibraryA("3DFXVGL.dll"), module);
    // Two loads give a count of 2, so two FreeLibrary calls succeed and the third fails, after
    // which the handle is no longer found.
    EXPECT_EQ(PlatformModuleLoadCount("3DFXVGL.DLL"), 2);
    EXPECT_EQ(GetModuleHandleA("3DFXVGL.DLL"), module);
    EXPECT_EQ(GetProcAddress(module, "grFoo"), PlatformProc(&ExportedFunction));
    EXPECT_EQ(GetProcAddress(module, "grfoo"), nullptr); // export names keep their case
    // An integer in place of a name asks for an export by ordinal, which the fake answers with
    // null.
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(1)), nullptr); // an ordinal
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("3DFXVGL.DLL"), nullptr);
}

TEST_F(PlatformTest, UnknownModulesAndHandlesFailCleanly) {
    // Only registered names load; a name the fake was not told about fails even if a system
    // library has it.
    EXPECT_EQ(LoadLibraryA("OPENGL32.DLL"), nullptr); // the fake opens no real library
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    HMODULE bogus = reinterpret_cast<HMODULE>(0x1234);
    EXPECT_EQ(GetProcAddress(bogus, "glClear"), nullptr);
    EXPECT_FALSE(FreeLibrary(bogus));
    // A null name returns the handle of the running program itself.
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr); // the program itself
}

TEST_F(PlatformTest, Gdi32IsResidentUntilUnregistered) {
    HMODULE gdi = GetModuleHandleA("gdi32.dll");
    ASSERT_NE(gdi, nullptr);
    for (const char* name :
         {"SwapBuffers", "ChoosePixelFormat", "DescribePixelFormat", "SetPixelFormat"})
        EXPECT_NE(GetProcAddress(gdi, name), nullptr) << name;
    // gdi32 is resident without a load, so freeing it returns TRUE and leaves it in place.
    EXPECT_TRUE(FreeLibrary(gdi)); // no reference was taken; nothing is released
    EXPECT_EQ(GetModuleHandleA("GDI32.DLL"), gdi);
    PlatformUnregisterModule("GDI32.DLL");
    EXPECT_EQ(GetModuleHandleA("GDI32.DLL"), nullptr);
    // Resetting the module table restores gdi32 after it was unregistered.
    PlatformResetModules();
    EXPECT_NE(GetModuleHandleA("GDI32.DLL"), nullptr);
}

TEST_F(PlatformTest, MessageBoxesAreRecordedInOrder) {
    // MessageBoxA shows nothing and answers IDOK whatever the type; it records text, caption and
    // type in call order.
    EXPECT_EQ(MessageBoxA(nullptr, "first", "ERROR", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "second", "Other", MB_ICONERROR), IDOK);
    ASSERT_EQ(PlatformMessageBoxes().size(), 2u);
    EXPECT_EQ(PlatformMessageBoxes()[0].text, "first");
    EXPECT_EQ(PlatformMessageBoxes()[1].caption, "Other");
    EXPECT_EQ(PlatformMessageBoxes()[1].type, MB_ICONERROR);
    PlatformClearMessageBoxes();
    EXPECT_TRUE(PlatformMessageBoxes().empty());
}

TEST_F(PlatformTest, WindowsAndDeviceContextsLiveUntilDestroyed) {
    WNDCLASSA again{};
    again.lpfnWndProc = &RecordingProc;
    again.lpszClassName = "TORVA";
    EXPECT_EQ(RegisterClassA(&again), 0); // a class registers once
    EXPECT_EQ(
        CreateWindowExA(0, "NOSUCH", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    // Creation sends only WM_CREATE to the procedure.
    EXPECT_EQ(received, std::vector<UINT>{WM_CREATE});
    HDC windowDC = GetDC(window);
    HDC screenDC = GetDC(nullptr);
    ASSERT_NE(windowDC, nullptr);
    ASSERT_NE(screenDC, nullptr);
    // A window's DC released as the screen's returns 0; the screen DC is released once with 1,
    // then 0.
    EXPECT_EQ(ReleaseDC(nullptr, windowDC), 0); // not the screen's
    EXPECT_EQ(ReleaseDC(nullptr, screenDC), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screenDC), 0);
    EXPECT_TRUE(DestroyWindow(window));
    // Destruction ends with WM_DESTROY, which also posts the quit message that nothing in this
    // test reads.
    EXPECT_EQ(received.back(), static_cast<UINT>(WM_DESTROY));
    // After destruction both fail without effect, as the frame window's teardown expects.
    EXPECT_EQ(ReleaseDC(window, windowDC), 0);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetDC(window), nullptr);
}

TEST_F(PlatformTest, CloseDestroysAndTheQuitMessageEndsTheLoop) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    received.clear();
    EXPECT_TRUE(PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0));
    EXPECT_TRUE(PostMessageA(window, WM_CLOSE, 0, 0));
    MSG msg;
    // PM_NOREMOVE leaves the message queued, so the loop below still starts with WM_KEYDOWN.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
    int exitCode = -1;
    // At most 10 turns, so a quit that never comes fails the test rather than looping forever.
    for (int turns = 0; turns < 10; ++turns) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        ASSERT_NE(got, -1);
        // 0 means WM_QUIT; its wParam holds the 7 passed to PostQuitMessage.
        if (got == 0) {
            exitCode = static_cast<int>(msg.wParam);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(exitCode, 7);
    EXPECT_EQ(received, (std::vector<UINT>{WM_KEYDOWN, WM_CLOSE, WM_DESTROY}));
    // Posting to a destroyed window fails.
    EXPECT_FALSE(PostMessageA(window, WM_CLOSE, 0, 0)); // the window is gone
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    // With the queue empty and no window left, GetMessageA returns -1 instead of waiting.
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), -1); // nothing can arrive: no endless wait
}

TEST_F(PlatformTest, RefusedCallsFail) {
    // The named call fails until FakePlatformFail is called again with false.
    FakePlatformFail("CreateWindowExA");
    EXPECT_EQ(MakeWindow(), nullptr);
    FakePlatformFail("CreateWindowExA", false);
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    FakePlatformFail("GetDC");
    EXPECT_EQ(GetDC(window), nullptr);
    FakePlatformFail("LoadLibraryA");
    // The module is registered, so the null from LoadLibraryA below comes from the refusal alone.
    PlatformRegisterModule("X.DLL", {});
    EXPECT_EQ(LoadLibraryA("X.DLL"), nullptr);
    // The call log writes strings unquoted and numbers in decimal, so WS_POPUP appears as
    // 2147483648.
    EXPECT_NE(
        std::find(FakePlatformCalls().begin(), FakePlatformCalls().end(),
                  "CreateWindowExA(0, TORVA, OpenGL 1.2 Example, 2147483648, 0, 0, 800, 600)"),
        FakePlatformCalls().end());
}

TEST_F(PlatformTest, PixelFormatsAreSetOncePerWindow) {
    HWND    window = MakeWindow();
    HDC     dc = GetDC(window);
    HMODULE gdi = GetModuleHandleA("GDI32.DLL");
    typedef BOOL(WINAPI * SetFormat)(HDC, int, const PIXELFORMATDESCRIPTOR*);
    typedef BOOL(WINAPI * Swap)(HDC);
    // The cast passes through a plain function pointer type before reaching the typed signature.
    auto set = reinterpret_cast<SetFormat>(
        reinterpret_cast<void (*)()>(GetProcAddress(gdi, "SetPixelFormat")));
    auto swap =
        reinterpret_cast<Swap>(reinterpret_cast<void (*)()>(GetProcAddress(gdi, "SwapBuffers")));
    PIXELFORMATDESCRIPTOR format{};
    // Two formats are offered, so 1 and 2 are the valid indexes.
    FakeSetPixelFormats({format, format});
    EXPECT_TRUE(set(dc, 1, &format));
    // Setting the same index again succeeds; a different one is refused once a format is set.
    EXPECT_TRUE(set(dc, 1, &format));
    EXPECT_FALSE(set(dc, 2, &format));
    // Index 3 is past the two offered formats and fails too.
    EXPECT_FALSE(set(dc, 3, &format));
    EXPECT_TRUE(swap(dc));
    EXPECT_EQ(FakeSwapCount(), 1);
}

TEST_F(PlatformTest, ClocksAreSetByTheTest) {
    LARGE_INTEGER value;
    EXPECT_TRUE(QueryPerformanceFrequency(&value));
    // The default frequency is 1000000 ticks a second.
    EXPECT_EQ(value.QuadPart, 1000000);
    FakeSetPerformanceFrequency(0);
    // A frequency of 0 makes the query report failure.
    EXPECT_FALSE(QueryPerformanceFrequency(&value));
    FakeSetPerformanceCounter(123456789);
    EXPECT_TRUE(QueryPerformanceCounter(&value));
    EXPECT_EQ(value.QuadPart, 123456789);
    // timeGetTime returns the set value unchanged, even the largest 32-bit one.
    FakeSetTime(0xFFFFFFFFu);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFFFu);
}

} // namespace
