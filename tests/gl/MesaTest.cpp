// The binding for real: Mesa through SDL's offscreen video driver, no X server. Every test fails
// (never skips) when no display or context can be had.
#include "gl/Context.h"
#include "gl/Driver.h"
#include "gl/Extensions.h"
#include "platform/ModuleRegistry.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Pixels of a slanted white edge on black, drawn over the whole view: those between the two.
int EdgePixelsBetween(int width, int height) {
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -0.6f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    std::vector<GLubyte> red(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RED, GL_UNSIGNED_BYTE, red.data());
    return static_cast<int>(
        std::count_if(red.begin(), red.end(), [](GLubyte v) { return v > 0 && v < 255; }));
}

// Samples asked for give a context that has them only where they smooth edges (Mesa's software
// rasterizers here offer multisampled formats that do not, so the plain one is taken); the
// backend's choice function reads the attributes of window formats and refuses others.
TEST_F(MesaTest, AContextHasTheSamplesAskedForOnlyWhereTheySmoothEdges) {
    ASSERT_EQ(LoadGLDriver(0), 1);
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr) << "no display: SDL's offscreen video driver could not start";
    HDC     deviceContext = GetDC(window);
    int32_t samples = -1;
    HGLRC   context = CreateGLContext(deviceContext, 4, &samples);
    ASSERT_NE(context, nullptr);
    glViewport(0, 0, 64, 48);
    if (samples > 0) {
        EXPECT_GE(samples, 4);
        EXPECT_GT(EdgePixelsBetween(64, 48), 0);
    } else {
        EXPECT_EQ(EdgePixelsBetween(64, 48), 0);
    }

    auto choose = vorn::ProcAs<vorn::PFN_wglChoosePixelFormatARB>(
        wglGetProcAddress("wglChoosePixelFormatARB"));
    ASSERT_NE(choose, nullptr);
    struct Case {
        std::vector<int> attributes;
        BOOL             result;
        UINT             count;
    } cases[] = {
        {{WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_DEPTH_BITS_ARB, 24, 0}, TRUE, 1},
        {{WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 64, 0},
         TRUE,
         0}, // more samples than any format has
        {{WGL_PIXEL_TYPE_ARB, WGL_TYPE_COLORINDEX_ARB, 0}, FALSE, 0},
        {{WGL_DRAW_TO_BITMAP_ARB, 1, 0}, FALSE, 0}, // not an attribute of a window's format
    };
    for (const Case& c : cases) {
        int  format = 0;
        UINT count = 99;
        EXPECT_EQ(choose(deviceContext, c.attributes.data(), nullptr, 1, &format, &count), c.result)
            << c.attributes[0];
        if (c.result) {
            EXPECT_EQ(count, c.count) << c.attributes[0];
            PIXELFORMATDESCRIPTOR described{};
            if (count)
                EXPECT_GT(
                    wglDescribePixelFormat(deviceContext, format, sizeof described, &described), 0);
        }
    }
    DeleteGLContext(context);
    FreeGLDriver();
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
