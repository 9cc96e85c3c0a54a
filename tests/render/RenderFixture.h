// The fixture of the rendering-device tests: the fake platform with one window and its device
// context, and the recording fake driver loaded as driver 0 with a context made current on it.
#pragma once

#include "gl/Context.h"
#include "gl/Driver.h"
#include "gl/fake/FakeGL.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RenderFixture : public ::testing::Test {
protected:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcA(window, message, wParam, lParam);
    }

    void SetUp() override {
        FakePlatformReset();
        fakegl::ForgetBinding();
        fakegl::Reset();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.lpszClassName = "RENDERTEST";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(0, "RENDERTEST", "test", WS_POPUP, 0, 0, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        deviceContext = GetDC(window);
        ASSERT_NE(deviceContext, nullptr);
        ASSERT_EQ(fakegl::LoadFakeDriver(), 1);
    }
    void TearDown() override { FreeGLDriver(); }

    // A current context, as the rasterizer's Create leaves it; the logs start empty after it.
    void MakeContext() {
        context = CreateGLContext(deviceContext);
        ASSERT_NE(context, nullptr);
        fakegl::ClearCalls();
        FakePlatformClearCalls();
    }

    HWND  window = nullptr;
    HDC   deviceContext = nullptr;
    HGLRC context = nullptr;
};
