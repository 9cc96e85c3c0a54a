// Context set-up and deletion on the fake driver and the fake platform: call order, the
// classification flags, each failing step and the no-driver cases, and the search for a
// multisampled format on a probe window.
#include "gl/Context.h"

#include "gl/Driver.h"
#include "gl/Extensions.h"
#include "gl/fake/FakeGL.h"
#include "platform/fake/FakePlatform.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatformReset();
        fakegl::ForgetBinding();
        fakegl::Reset();
        window = MakeTestWindow("TEST", 64, 64);
        deviceContext = GetDC(window);
        ASSERT_NE(deviceContext, nullptr);
    }
    void TearDown() override { FreeGLDriver(); }

    // Loads driver 3, whose pixel-format functions are the fake driver's own recorders.
    void LoadOwnFormatDriver() {
        PlatformRegisterModule("OPENGL.DLL", fakegl::Exports());
        ASSERT_EQ(LoadGLDriver(3), 1);
        fakegl::ClearCalls();
    }

    HWND window = nullptr;
    HDC  deviceContext = nullptr;
};

TEST_F(ContextTest, WithoutADriverNothingIsCalled) {
    fakegl::Install();
    EXPECT_EQ(CreateGLContext(deviceContext), nullptr);
    DeleteGLContext(reinterpret_cast<HGLRC>(0x5000));
    EXPECT_TRUE(fakegl::Calls().empty());
}

TEST_F(ContextTest, CreatesAndMakesCurrentThenDetectsExtensions) {
    LoadOwnFormatDriver();
    HGLRC context = CreateGLContext(deviceContext);
    EXPECT_EQ(context, reinterpret_cast<HGLRC>(0x5000));
    std::vector<std::string> expected = {"wglChoosePixelFormat(ptr, ptr)",
                                         "wglDescribePixelFormat(ptr, 1, 40, ptr)",
                                         "wglSetPixelFormat(ptr, 1, ptr)",
                                         "wglCreateContext(ptr)",
                                         "wglMakeCurrent(ptr, ptr)",
                                         "glGetString(GL_EXTENSIONS)",
                                         "glGetIntegerv(GL_MAX_TEXTURE_SIZE, ptr)"};
    EXPECT_EQ(fakegl::Texts(), expected);
    EXPECT_EQ(fakegl::Calls()[0].args[0].pointer, deviceContext);
    EXPECT_EQ(fakegl::Calls()[4].args[1].pointer, context);
    EXPECT_EQ(maxTextureSize, 1024);
}

TEST_F(ContextTest, DescribedFormatSetsTheAccelerationFlags) {
    struct Case {
        DWORD   flags;
        int32_t hardware, generic;
    } cases[] = {
        {PFD_GENERIC_FORMAT, 0, 0},                           // generic software
        {0, 1, 0},                                            // the driver's own format
        {PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED, 1, 1}, // generic accelerated
    };
    LoadOwnFormatDriver();
    for (const Case& c : cases) {
        hardwareAccelerated = genericAccelerated = 0;
        fakegl::SetPixelFormatFlags(c.flags);
        EXPECT_NE(CreateGLContext(deviceContext), nullptr);
        EXPECT_EQ(hardwareAccelerated, c.hardware) << c.flags;
        EXPECT_EQ(genericAccelerated, c.generic) << c.flags;
    }
}

TEST_F(ContextTest, AFailedSetPixelFormatStillLeavesTheFlags) {
    LoadOwnFormatDriver();
    fakegl::SetPixelFormatFlags(PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED);
    fakegl::SetReturn("wglSetPixelFormat", FALSE);
    EXPECT_EQ(CreateGLContext(deviceContext), nullptr);
    EXPECT_EQ(hardwareAccelerated, 1);
    EXPECT_EQ(genericAccelerated, 1);
    EXPECT_EQ(fakegl::Count("wglCreateContext"), 0);
}

TEST_F(ContextTest, EachFailingStepReturnsNullAndCallsNothingAfterIt) {
    struct Case {
        const char* function;
        int64_t     result;
        const char* lastCall;
    } cases[] = {
        {"wglChoosePixelFormat", 0, "wglChoosePixelFormat"},
        {"wglChoosePixelFormat", -1, "wglChoosePixelFormat"},
        {"wglDescribePixelFormat", 0, "wglDescribePixelFormat"},
        {"wglSetPixelFormat", 0, "wglSetPixelFormat"},
        {"wglCreateContext", 0, "wglCreateContext"},
    };
    LoadOwnFormatDriver();
    for (const Case& c : cases) {
        fakegl::Reset();
        fakegl::SetReturn(c.function, c.result);
        EXPECT_EQ(CreateGLContext(deviceContext), nullptr) << c.function;
        ASSERT_FALSE(fakegl::Calls().empty());
        EXPECT_STREQ(fakegl::Calls().back().Name(), c.lastCall);
    }
}

TEST_F(ContextTest, DriverZeroSetsTheFormatThroughGdi32) {
    ASSERT_EQ(fakegl::LoadFakeDriver(), 1);
    FakePlatformClearCalls();
    fakegl::ClearCalls();
    EXPECT_NE(CreateGLContext(deviceContext), nullptr);
    std::vector<std::string> gdi;
    for (const std::string& call : FakePlatformCalls())
        if (call.find("PixelFormat") != std::string::npos)
            gdi.push_back(call.substr(0, call.find('(')));
    EXPECT_EQ(gdi, (std::vector<std::string>{"ChoosePixelFormat", "DescribePixelFormat",
                                             "SetPixelFormat"}));
    EXPECT_EQ(fakegl::Count("wglChoosePixelFormat"), 0);
    EXPECT_EQ(hardwareAccelerated, 0); // the fake display offers the generic software format
    EXPECT_EQ(fakegl::Count("wglCreateContext"), 1);
}

TEST_F(ContextTest, DeleteReleasesThenDeletesAndDoesNothingAfterTheDriverIsFreed) {
    LoadOwnFormatDriver();
    HGLRC context = CreateGLContext(deviceContext);
    fakegl::ClearCalls();
    DeleteGLContext(context);
    EXPECT_EQ(fakegl::Texts(),
              (std::vector<std::string>{"wglMakeCurrent(null, null)", "wglDeleteContext(ptr)"}));
    EXPECT_EQ(fakegl::Calls()[1].args[0].pointer, context);
    FreeGLDriver();
    fakegl::ClearCalls();
    DeleteGLContext(context);
    EXPECT_TRUE(fakegl::Calls().empty());
}

TEST_F(ContextTest, ADriverLackingAPixelFormatFunctionFailsInsteadOfCalling) {
    PlatformRegisterModule("OPENGL.DLL", fakegl::Exports({"wglSetPixelFormat"}));
    ASSERT_EQ(LoadGLDriver(3), 1);
    EXPECT_EQ(PlatformMessageBoxes().size(), 1u);
    EXPECT_EQ(CreateGLContext(deviceContext), nullptr);
}

// WGL_ARB_pixel_format's and WGL_ARB_extensions_string's functions as a driver with them hands them
// out through wglGetProcAddress, which the fake driver does not.
std::string                 standInExtensions;
int                         standInFormat = 0; // the format the choice finds; 0 for none
std::vector<int>            attributesSeen;
HDC                         choiceDeviceContext = nullptr;
vorn::PFN_wglGetProcAddress recordGetProcAddress = nullptr;

const char* APIENTRY StandInExtensionsString(HDC) {
    return standInExtensions.c_str();
}

BOOL APIENTRY StandInChoose(HDC deviceContext, const int* attributes, const FLOAT*, UINT most,
                            int* formats, UINT* count) {
    choiceDeviceContext = deviceContext;
    attributesSeen.clear();
    for (; attributes[0] != 0; attributes += 2)
        attributesSeen.insert(attributesSeen.end(), {attributes[0], attributes[1]});
    *count = standInFormat != 0 && most > 0 ? 1 : 0;
    if (*count)
        formats[0] = standInFormat;
    return TRUE;
}

PROC APIENTRY StandInGetProcAddress(LPCSTR name) {
    recordGetProcAddress(name);
    if (std::string(name) == "wglGetExtensionsStringARB")
        return vorn::ProcAs<PROC>(&StandInExtensionsString);
    if (std::string(name) == "wglChoosePixelFormatARB")
        return vorn::ProcAs<PROC>(&StandInChoose);
    return nullptr;
}

// The extension functions are fetched on a plain context of a hidden probe window of the set-up's
// own, which is gone afterwards; the format they find for the window is the one it gets, and the
// samples are what the context reports.
TEST_F(ContextTest, SamplesAskedForComeFromAFormatFoundOnAProbeWindow) {
    LoadOwnFormatDriver();
    recordGetProcAddress = vorn::wglGetProcAddress;
    vorn::wglGetProcAddress = &StandInGetProcAddress;
    standInExtensions = "WGL_ARB_extensions_string WGL_ARB_multisample WGL_ARB_pixel_format";
    standInFormat = 7;
    fakegl::SetInteger(GL_SAMPLE_BUFFERS_ARB, 1);
    fakegl::SetInteger(GL_SAMPLES_ARB, 4);
    FakePlatformClearCalls();
    int32_t samples = -1;
    HGLRC   context = CreateGLContext(deviceContext, 4, &samples);
    EXPECT_NE(context, nullptr);
    EXPECT_EQ(samples, 4);
    std::vector<std::string> expected = {
        "wglChoosePixelFormat(ptr, ptr)", // the probe window's plain format
        "wglSetPixelFormat(ptr, 1, ptr)",
        "wglCreateContext(ptr)",
        "wglMakeCurrent(ptr, ptr)",
        "wglGetProcAddress(ptr)",
        "wglGetProcAddress(ptr)",
        "wglMakeCurrent(null, null)",
        "wglDeleteContext(ptr)",
        "wglDescribePixelFormat(ptr, 7, 40, ptr)", // the window's multisampled one
        "wglSetPixelFormat(ptr, 7, ptr)",
        "wglCreateContext(ptr)",
        "wglMakeCurrent(ptr, ptr)",
        "glGetString(GL_EXTENSIONS)",
        "glGetIntegerv(GL_MAX_TEXTURE_SIZE, ptr)",
        "glGetIntegerv(GL_SAMPLE_BUFFERS_ARB, ptr)",
        "glGetIntegerv(GL_SAMPLES_ARB, ptr)"};
    EXPECT_EQ(fakegl::Texts(), expected);
    const void* probe = fakegl::Calls()[0].args[0].pointer;
    EXPECT_NE(probe, deviceContext);
    EXPECT_EQ(fakegl::Calls()[8].args[0].pointer, deviceContext);
    EXPECT_EQ(choiceDeviceContext, probe); // pixel formats are the same for the whole display
    std::vector<int> sampleAttributes(attributesSeen.end() - 4, attributesSeen.end());
    EXPECT_EQ(sampleAttributes, (std::vector<int>{WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, 4}));
    auto made = [](const std::string& prefix) {
        int count = 0;
        for (const std::string& call : FakePlatformCalls())
            count += call.compare(0, prefix.size(), prefix) == 0;
        return count;
    };
    EXPECT_EQ(made("CreateWindowExA(0, VornPixelFormatProbe"), 1);
    EXPECT_EQ(made("DestroyWindow"), 1);
    vorn::wglGetProcAddress = recordGetProcAddress;
}

// A search made ahead, before the window exists, is taken by the next set-up asking for as many
// samples, which then makes no probe window of its own; a set-up asking for other samples, or a
// second one, looks for itself.
TEST_F(ContextTest, AFormatFoundAheadIsTakenByTheNextSetUpAskingForAsManySamples) {
    LoadOwnFormatDriver();
    recordGetProcAddress = vorn::wglGetProcAddress;
    vorn::wglGetProcAddress = &StandInGetProcAddress;
    standInExtensions = "WGL_ARB_multisample";
    standInFormat = 9;
    EXPECT_EQ(FindMultisampledFormat(4), 9);
    EXPECT_EQ(fakegl::Count("wglGetProcAddress"), 2);
    struct Case {
        int32_t samples;
        int     probes; // wglCreateContext calls on a probe window
        int     format;
    } cases[] = {{4, 0, 9}, {4, 1, 9}};
    for (const Case& c : cases) {
        fakegl::ClearCalls();
        EXPECT_NE(CreateGLContext(deviceContext, c.samples), nullptr);
        EXPECT_EQ(fakegl::Count("wglCreateContext"), c.probes + 1);
        EXPECT_EQ(fakegl::Texts("wglSetPixelFormat").back(),
                  "wglSetPixelFormat(ptr, " + std::to_string(c.format) + ", ptr)");
    }
    EXPECT_EQ(FindMultisampledFormat(4), 9);
    fakegl::ClearCalls();
    EXPECT_NE(CreateGLContext(deviceContext, 2), nullptr); // not what was looked for
    EXPECT_EQ(fakegl::Count("wglCreateContext"), 2);
    vorn::wglGetProcAddress = recordGetProcAddress;
}

// Without both extensions, or without a multisampled format, the window gets the plain format;
// the samples are still what the context reports (none here).
TEST_F(ContextTest, WithoutAMultisampledFormatTheWindowGetsThePlainOne) {
    struct Case {
        const char* extensions;
        int         format;
        bool        standIn; // the driver hands out the two functions
    } cases[] = {{"WGL_ARB_pixel_format WGL_ARB_multisample", 0, true},
                 {"WGL_ARB_extensions_string WGL_ARB_pixel_format", 7, true},
                 {"", 0, false}};
    LoadOwnFormatDriver();
    recordGetProcAddress = vorn::wglGetProcAddress;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions);
        fakegl::ClearCalls();
        standInExtensions = c.extensions;
        standInFormat = c.format;
        vorn::wglGetProcAddress = c.standIn ? &StandInGetProcAddress : recordGetProcAddress;
        int32_t samples = -1;
        EXPECT_NE(CreateGLContext(deviceContext, 4, &samples), nullptr);
        EXPECT_EQ(samples, 0);
        EXPECT_EQ(fakegl::Count("wglChoosePixelFormat"), 2); // the probe's, then the window's
        ASSERT_EQ(fakegl::Texts("wglSetPixelFormat").size(), 2u);
        EXPECT_EQ(fakegl::Texts("wglSetPixelFormat")[1], "wglSetPixelFormat(ptr, 1, ptr)");
        EXPECT_EQ(fakegl::Count("wglDeleteContext"), 1);
    }
    vorn::wglGetProcAddress = recordGetProcAddress;
}

} // namespace
