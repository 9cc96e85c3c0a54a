// Context set-up and deletion on the fake driver and the fake platform: call order, the
// classification flags, each failing step and the no-driver cases.
#include "gl/Context.h"

#include "gl/Driver.h"
#include "gl/Extensions.h"
#include "gl/fake/FakeGL.h"
#include "platform/fake/FakePlatform.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class ContextTest : public ::testing::Test {
protected:
    // Each test starts from a reset platform and fake driver with a 64 by 64 window whose device
    // context every context call uses.
    void SetUp() override {
        FakePlatformReset();
        fakegl::ForgetBinding();
        fakegl::Reset();
        window = MakeTestWindow("TEST", 64, 64);
        deviceContext = GetDC(window);
        ASSERT_NE(deviceContext, nullptr);
    }
    // Frees the driver so the next test's load starts from nothing; a load made while a driver is
    // still loaded keeps the old driver.
    void TearDown() override { FreeGLDriver(); }

    // Loads driver 3, whose pixel-format functions are the fake driver's own recorders.
    void LoadOwnFormatDriver() {
        // Driver 3 loads OPENGL.DLL, so registering the recorders under that name makes them the
        // driver; the load's own calls are then cleared so tests see only context calls.
        PlatformRegisterModule("OPENGL.DLL", fakegl::Exports());
        ASSERT_EQ(LoadGLDriver(3), 1);
        fakegl::ClearCalls();
    }

    HWND window = nullptr;
    HDC  deviceContext = nullptr;
};

// No driver is loaded although the recorders are installed, so any call would show up; creation
// returns null and deletion of a handle does nothing.
TEST_F(ContextTest, WithoutADriverNothingIsCalled) {
    fakegl::Install();
    EXPECT_EQ(CreateGLContext(deviceContext), nullptr);
    DeleteGLContext(reinterpret_cast<HGLRC>(0x5000));
    EXPECT_TRUE(fakegl::Calls().empty());
}

// Pixel format 1 is chosen, described with a 40-byte descriptor and set before the context is
// created and made current; extension detection then reads the string and the texture size, which
// the fake driver reports as 1024.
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
    // The chosen format is for the test window's device context, and wglMakeCurrent receives the
    // handle that CreateGLContext returned.
    EXPECT_EQ(fakegl::Calls()[0].args[0].pointer, deviceContext);
    EXPECT_EQ(fakegl::Calls()[4].args[1].pointer, context);
    EXPECT_EQ(maxTextureSize, 1024);
}

// Only a format marked generic without generic acceleration counts as unaccelerated; generic
// acceleration also sets genericAccelerated.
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
        // Both flags are cleared before each case so a value left by the previous case cannot pass
        // for this one.
        hardwareAccelerated = genericAccelerated = 0;
        fakegl::SetPixelFormatFlags(c.flags);
        EXPECT_NE(CreateGLContext(deviceContext), nullptr);
        EXPECT_EQ(hardwareAccelerated, c.hardware) << c.flags;
        EXPECT_EQ(genericAccelerated, c.generic) << c.flags;
    }
}

// The flags come from the description, which happens before wglSetPixelFormat fails, so they stay
// set while no context is created.
TEST_F(ContextTest, AFailedSetPixelFormatStillLeavesTheFlags) {
    LoadOwnFormatDriver();
    fakegl::SetPixelFormatFlags(PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED);
    fakegl::SetReturn("wglSetPixelFormat", FALSE);
    EXPECT_EQ(CreateGLContext(deviceContext), nullptr);
    EXPECT_EQ(hardwareAccelerated, 1);
    EXPECT_EQ(genericAccelerated, 1);
    EXPECT_EQ(fakegl::Count("wglCreateContext"), 0);
}

// Each case makes one step fail and checks that this step is the last call recorded; a chosen
// format of 0 or -1 both count as failure.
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
        // Reset also drops the previous case's forced return, so only one step fails per case.
        fakegl::Reset();
        fakegl::SetReturn(c.function, c.result);
        EXPECT_EQ(CreateGLContext(deviceContext), nullptr) << c.function;
        ASSERT_FALSE(fakegl::Calls().empty());
        EXPECT_STREQ(fakegl::Calls().back().Name(), c.lastCall);
    }
}

// Driver 0 sets the pixel format through the platform's GDI32 functions, never the driver's wgl
// ones, yet still creates the context through the driver.
TEST_F(ContextTest, DriverZeroSetsTheFormatThroughGdi32) {
    ASSERT_EQ(fakegl::LoadFakeDriver(), 1);
    FakePlatformClearCalls();
    fakegl::ClearCalls();
    EXPECT_NE(CreateGLContext(deviceContext), nullptr);
    std::vector<std::string> gdi;
    // Keeps only the pixel-format calls from the platform log, cut down to their function names.
    for (const std::string& call : FakePlatformCalls())
        if (call.find("PixelFormat") != std::string::npos)
            gdi.push_back(call.substr(0, call.find('(')));
    EXPECT_EQ(gdi, (std::vector<std::string>{"ChoosePixelFormat", "DescribePixelFormat",
                                             "SetPixelFormat"}));
    EXPECT_EQ(fakegl::Count("wglChoosePixelFormat"), 0);
    EXPECT_EQ(hardwareAccelerated, 0); // the fake display offers the generic software format
    EXPECT_EQ(fakegl::Count("wglCreateContext"), 1);
}

// Deletion first makes no context current and then deletes the given handle; once the driver is
// freed, deleting the same handle calls nothing.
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

// A driver without wglSetPixelFormat still loads, with one error box for the missing name, but
// creating a context then returns null.
TEST_F(ContextTest, ADriverLackingAPixelFormatFunctionFailsInsteadOfCalling) {
    PlatformRegisterModule("OPENGL.DLL", fakegl::Exports({"wglSetPixelFormat"}));
    ASSERT_EQ(LoadGLDriver(3), 1);
    EXPECT_EQ(PlatformMessageBoxes().size(), 1u);
    EXPECT_EQ(CreateGLContext(deviceContext), nullptr);
}

} // namespace
