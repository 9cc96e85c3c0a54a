// The fixture of the application-shell tests on the fake platform and the recording fake driver:
// the fake driver registered as "OPENGL32.DLL" (not loaded: the application loads it), the timer
// and the frame-rate counters back at program start, and input injection.
#pragma once

#include "app/Application.h"
#include "app/FrameWnd.h"
#include "core/AppTimer.h"
#include "gl/Driver.h"
#include "gl/FakeGL.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatformReset();
        fakegl::ForgetBinding();
        fakegl::Reset();
        ForgetAppTimer();
        CApplication::framesCounted = 0;
        CApplication::lastRateTime = 0.0f;
        mainWindow = nullptr;
        appActive = 0;
        PlatformRegisterModule("OPENGL32.DLL", fakegl::Exports());
    }
    void TearDown() override {
        FreeGLDriver();
        ForgetAppTimer();
    }

    // A plain window and its device context, for tests of the application without FrameWnd.
    HDC MakeWindow() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &DefWindowProcA;
        windowClass.lpszClassName = "APPTEST";
        RegisterClassA(&windowClass);
        HWND window = CreateWindowExA(0, "APPTEST", "test", WS_POPUP, 0, 0, 800, 600, nullptr,
                                      nullptr, nullptr, nullptr);
        return GetDC(window);
    }

    // The fake platform's calls whose text starts with one of the prefixes, in order.
    static std::vector<std::string> PlatformCalls(const std::vector<std::string>& prefixes) {
        std::vector<std::string> found;
        for (const std::string& call : FakePlatformCalls())
            for (const std::string& prefix : prefixes)
                if (call.compare(0, prefix.size(), prefix) == 0) {
                    found.push_back(call);
                    break;
                }
        return found;
    }
};
