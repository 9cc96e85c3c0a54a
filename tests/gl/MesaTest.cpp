// The binding for real: Mesa through SDL's offscreen video driver, no X server. Every test fails
// (never skips) when no display or context can be had.
#include "gl/Context.h"
#include "gl/Driver.h"
#include "gl/Extensions.h"
#include "platform/ModuleRegistry.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class MesaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseOffscreenVideo(); }

    void SetUp() override {
        PlatformCaptureMessageBoxes(true);
        PlatformClearMessageBoxes();
    }
    HWND MakeWindow() {
        return MakeTestWindow("MESATEST", 64, 48, &DefWindowProcA, "Vorn GL test",
                              WS_EX_OVERLAPPEDWINDOW, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    }
};

bool IsSoftwareRenderer() {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                        std::strstr(renderer, "swrast"));
}

TEST_F(MesaTest, BindsCreatesDetectsClearsAndTearsDown) {
    ASSERT_EQ(LoadGLDriver(0), 1);
    EXPECT_TRUE(PlatformMessageBoxes().empty()) << PlatformMessageBoxes()[0].text;
    for (int slot = 0; slot < vorn::GLSlotExtensionFirst; ++slot)
        ASSERT_NE(vorn::GetGLSlot(slot), nullptr) << vorn::glSlotNames[slot];

    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr) << "no display: SDL's offscreen video driver could not start";
    HDC deviceContext = GetDC(window);
    ASSERT_NE(deviceContext, nullptr);
    HGLRC context = CreateGLContext(deviceContext);
    ASSERT_NE(context, nullptr) << "no OpenGL context through Mesa";

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr) << "the context is not current";
#define CHECK_FLAG(name, first, count)                                                             \
    EXPECT_EQ(has_##name, std::strstr(extensions, #name) ? 1 : 0) << #name;
    VORN_GL_EXTENSIONS(CHECK_FLAG)
#undef CHECK_FLAG
    EXPECT_GT(maxTextureSize, 0);
    if (IsSoftwareRenderer()) {
        EXPECT_EQ(hardwareAccelerated, 0);
        EXPECT_EQ(genericAccelerated, 0);
    }

    glViewport(0, 0, 64, 48);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFinish();
    GLubyte pixel[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 51);
    EXPECT_EQ(pixel[1], 51);
    EXPECT_EQ(pixel[2], 51);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(wglSwapBuffers(deviceContext), TRUE);

    DeleteGLContext(context);
    FreeGLDriver();
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0);
    EXPECT_EQ(ReleaseDC(window, deviceContext), 1);
    EXPECT_EQ(DestroyWindow(window), TRUE);
    EXPECT_TRUE(PlatformMessageBoxes().empty());
}

TEST_F(MesaTest, ThePixelFormatIsDescribedAsObtained) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr) << "no display: SDL's offscreen video driver could not start";
    HDC     deviceContext = GetDC(window);
    HMODULE gdi = GetModuleHandleA("GDI32.DLL");
    ASSERT_NE(gdi, nullptr);
    auto choose =
        vorn::ProcAs<vorn::PFN_wglChoosePixelFormat>(GetProcAddress(gdi, "ChoosePixelFormat"));
    auto describe =
        vorn::ProcAs<vorn::PFN_wglDescribePixelFormat>(GetProcAddress(gdi, "DescribePixelFormat"));
    auto set = vorn::ProcAs<vorn::PFN_wglSetPixelFormat>(GetProcAddress(gdi, "SetPixelFormat"));
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.cDepthBits = 32;
    int index = choose(deviceContext, &request);
    ASSERT_GT(index, 0);
    PIXELFORMATDESCRIPTOR format{};
    ASSERT_GE(describe(deviceContext, index, sizeof format, &format), index);
    EXPECT_EQ(format.nSize, sizeof format);
    EXPECT_GE(format.cDepthBits, 16); // a 32-bit request may get 24
    EXPECT_LE(format.cDepthBits, 32);
    EXPECT_EQ(format.cRedBits, 8);
    EXPECT_TRUE(format.dwFlags & PFD_SUPPORT_OPENGL);
    EXPECT_EQ(format.dwFlags & PFD_GENERIC_ACCELERATED, 0u);
    EXPECT_EQ(describe(deviceContext, index + 100, sizeof format, &format), 0);
    EXPECT_EQ(set(deviceContext, index, &format), TRUE);
    EXPECT_EQ(set(deviceContext, index, &format), TRUE);        // the same format again
    EXPECT_EQ(set(deviceContext, index + 100, &format), FALSE); // a window keeps its first format
    DestroyWindow(window);
}

TEST_F(MesaTest, OnlyLibrariesThatExistLoad) {
    HMODULE gl = LoadLibraryA("opengl32.dll");
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(LoadLibraryA("OPENGL32"), gl); // the same module, one more reference
    EXPECT_NE(GetProcAddress(gl, "glClear"), nullptr);
    EXPECT_NE(GetProcAddress(gl, "wglCreateContext"), nullptr);
    EXPECT_EQ(GetProcAddress(gl, "glNoSuchFunction"), nullptr);
    EXPECT_TRUE(FreeLibrary(gl));
    EXPECT_TRUE(FreeLibrary(gl));
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0);
    for (const char* name : {"3DFXVGL.DLL", "PVRGL.DLL", "OPENGL.DLL", "glide2x.dll"})
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
    EXPECT_EQ(LoadGLDriver(1), 0);
    EXPECT_EQ(HasGlideBoard(), 0);
    EXPECT_EQ(IsAcceleratedDriver("missing.dll"), 0);
    EXPECT_TRUE(PlatformMessageBoxes().empty());
}

TEST_F(MesaTest, TheSoftwareRasterizerIsNotAnAcceleratedDriver) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr) << "no display: SDL's offscreen video driver could not start";
    EXPECT_EQ(IsAcceleratedDriver("OPENGL32.DLL"), 0); // Mesa here is llvmpipe, the generic format
    DestroyWindow(window);
}

TEST_F(MesaTest, AMessageBoxWithoutADisplayGoesToStderr) {
    PlatformCaptureMessageBoxes(false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "GetProcAddress(\"glFoo\") failed!", "ERROR", MB_OK), IDOK);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, "ERROR: GetProcAddress(\"glFoo\") failed!\n");
}

} // namespace
