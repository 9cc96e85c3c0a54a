// Driver loading on the fake platform: binding order and sources, the ERROR boxes, repeated
// loads and frees, the driver names and the two probes.
#include "gl/Driver.h"

#include "gl/fake/FakeGL.h"
#include "platform/fake/FakePlatform.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// GDI32 export names in the order of the four pixel-format slots starting at
// GLSlotPixelFormatFirst, which is why wglSwapBuffers counts among them.
const char* const gdiNames[4] = {"SwapBuffers", "ChoosePixelFormat", "DescribePixelFormat",
                                 "SetPixelFormat"};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakePlatformReset();
        fakegl::ForgetBinding();
        fakegl::Reset();
    }
    void TearDown() override { FreeGLDriver(); }
};

// The 336 core names are sorted by byte value, so upper case sorts before lower case; nine wgl
// names follow in a fixed order, then 191 extension slots, and an unknown name gives -1.
TEST(EntryPointTable, SlotsAreInBindingOrder) {
    EXPECT_EQ(vorn::GLSlotWglFirst, 336);
    EXPECT_STREQ(vorn::glSlotNames[0], "glAccum");
    EXPECT_STREQ(vorn::glSlotNames[335], "glViewport");
    for (int slot = 1; slot < vorn::GLSlotWglFirst;
         ++slot) // byte order: glIndexMask before glIndexd
        EXPECT_LT(std::strcmp(vorn::glSlotNames[slot - 1], vorn::glSlotNames[slot]), 0)
            << vorn::glSlotNames[slot];
    const char* const rest[9] = {
        "wglCopyContext",       "wglCreateContext",       "wglDeleteContext",
        "wglGetProcAddress",    "wglMakeCurrent",         "wglSwapBuffers",
        "wglChoosePixelFormat", "wglDescribePixelFormat", "wglSetPixelFormat"};
    for (int i = 0; i < 9; ++i)
        EXPECT_STREQ(vorn::glSlotNames[vorn::GLSlotWglFirst + i], rest[i]);
    EXPECT_EQ(vorn::GLSlotCount - vorn::GLSlotExtensionFirst, 191);
    EXPECT_EQ(vorn::FindGLSlot("glColorTableEXT"), vorn::GLSlot_glColorTableEXT);
    EXPECT_EQ(vorn::FindGLSlot("glNoSuchFunction"), -1);
}

// Driver 0 loads OPENGL32.DLL once and fills every slot before the pixel-format group from it, the
// four pixel-format slots from GDI32 and no extension slot at all.
TEST_F(DriverTest, DriverZeroBindsTheLibraryAndGdiPixelFormatFunctions) {
    ASSERT_EQ(fakegl::LoadFakeDriver(), 1);
    EXPECT_TRUE(PlatformMessageBoxes().empty());
    EXPECT_EQ(driverLoaded, 1);
    EXPECT_EQ(driverIndex, 0);
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 1);
    for (int slot = 0; slot < vorn::GLSlotPixelFormatFirst; ++slot)
        ASSERT_EQ(vorn::GetGLSlot(slot), fakegl::Recorder(slot)) << vorn::glSlotNames[slot];
    // The library exports the four wgl names too; driver 0 takes GDI32's functions all the same.
    HMODULE gdi = GetModuleHandleA("GDI32.DLL");
    for (int i = 0; i < 4; ++i) {
        int slot = vorn::GLSlotPixelFormatFirst + i;
        EXPECT_EQ(vorn::GetGLSlot(slot),
                  vorn::ProcAs<vorn::GLProc>(GetProcAddress(gdi, gdiNames[i])));
        EXPECT_NE(vorn::GetGLSlot(slot), fakegl::Recorder(slot));
    }
    for (int slot = vorn::GLSlotExtensionFirst; slot < vorn::GLSlotCount; ++slot)
        ASSERT_EQ(vorn::GetGLSlot(slot), nullptr) << vorn::glSlotNames[slot];
}

TEST_F(DriverTest, OtherDriversBindTheirOwnPixelFormatFunctions) {
    PlatformRegisterModule("OPENGL.DLL", fakegl::Exports());
    ASSERT_EQ(LoadGLDriver(3), 1);
    for (int slot = vorn::GLSlotPixelFormatFirst; slot < vorn::GLSlotExtensionFirst; ++slot)
        EXPECT_EQ(vorn::GetGLSlot(slot), fakegl::Recorder(slot));
    EXPECT_EQ(GetGLDriverIndex(), 3);
    EXPECT_STREQ(GetCurrentGLDriverName(), "SGI Software OpenGL Driver");
}

// Each missing name gets its own ERROR box with MB_OK and no owner, in slot order (glAccum,
// glIndexd, glViewport) rather than the order given; the slot stays null and the load still
// returns 1.
TEST_F(DriverTest, EachMissingFunctionShowsOneBoxInAscendingOrderAndTheLoadSucceeds) {
    PlatformRegisterModule("OPENGL32.DLL", fakegl::Exports({"glViewport", "glIndexd", "glAccum"}));
    ASSERT_EQ(LoadGLDriver(0), 1);
    const std::vector<PlatformMessageBox>& boxes = PlatformMessageBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    const char* expected[3] = {"GetProcAddress(\"glAccum\") failed!",
                               "GetProcAddress(\"glIndexd\") failed!",
                               "GetProcAddress(\"glViewport\") failed!"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].text, expected[i]);
        EXPECT_EQ(boxes[i].caption, "ERROR");
        EXPECT_EQ(boxes[i].type, MB_OK);
        EXPECT_EQ(boxes[i].owner, nullptr);
    }
    EXPECT_EQ(glAccum, nullptr);
    EXPECT_EQ(glViewport, nullptr);
    EXPECT_NE(glClear, nullptr);
}

// Nothing is registered, so no library loads: every index returns 0 without a box, and indices
// outside 0 to 3 are refused before any table lookup.
TEST_F(DriverTest, LibrariesThatDoNotLoadFailSilently) {
    for (int32_t index : {0, 1, 2, 3}) {
        EXPECT_EQ(LoadGLDriver(index), 0) << index;
        EXPECT_EQ(driverLoaded, 0);
    }
    EXPECT_EQ(LoadGLDriver(4), 0); // outside the table: refused, never read past it
    EXPECT_EQ(LoadGLDriver(-1), 0);
    EXPECT_TRUE(PlatformMessageBoxes().empty());
    EXPECT_EQ(HasGlideBoard(), 0);
}

// Without GDI32 the load fails after the library functions are bound, so glClear is set while the
// pixel-format slots stay null.
TEST_F(DriverTest, WithoutGdi32DriverZeroFailsWithTheTablePartlyBound) {
    PlatformUnregisterModule("GDI32.DLL");
    EXPECT_EQ(fakegl::LoadFakeDriver(), 0);
    EXPECT_EQ(driverLoaded, 0);
    EXPECT_NE(glClear, nullptr);
    EXPECT_EQ(wglSwapBuffers, nullptr);
}

// A second load while one is active reports success but keeps the first module and index and never
// loads OPENGL.DLL.
TEST_F(DriverTest, ASecondLoadKeepsTheFirstDriver) {
    ASSERT_EQ(fakegl::LoadFakeDriver(), 1);
    HMODULE first = driverModule;
    PlatformRegisterModule("OPENGL.DLL", fakegl::Exports());
    EXPECT_EQ(LoadGLDriver(3), 1);
    EXPECT_EQ(driverModule, first);
    EXPECT_EQ(driverIndex, 0);
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL.DLL"), 0);
    EXPECT_STREQ(GetCurrentGLDriverName(), "Default OpenGL Driver");
}

// Freeing releases the module once, so the load count drops to zero despite two frees; the index
// and name of the last driver remain.
TEST_F(DriverTest, FreeReleasesOnceAndKeepsTheDriverIndex) {
    FreeGLDriver(); // nothing loaded: nothing happens
    PlatformRegisterModule("OPENGL.DLL", fakegl::Exports());
    ASSERT_EQ(LoadGLDriver(3), 1);
    FreeGLDriver();
    FreeGLDriver();
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL.DLL"), 0);
    EXPECT_EQ(driverModule, nullptr);
    EXPECT_EQ(driverLoaded, 0);
    EXPECT_EQ(driverIndex, 3);
    EXPECT_STREQ(GetCurrentGLDriverName(), "SGI Software OpenGL Driver");
    // Loading again binds afresh from the newly loaded library.
    ASSERT_EQ(fakegl::LoadFakeDriver(), 1);
    EXPECT_EQ(driverIndex, 0);
}

// Indices 0 to 3 name the four drivers, and anything outside gives an empty string rather than
// null.
TEST_F(DriverTest, DriverNames) {
    EXPECT_STREQ(GetCurrentGLDriverName(), "Default OpenGL Driver"); // before any load
    EXPECT_STREQ(GetGLDriverName(0), "Default OpenGL Driver");
    EXPECT_STREQ(GetGLDriverName(1), "3dfx Standalone OpenGL Driver");
    EXPECT_STREQ(GetGLDriverName(2), "PowerVR OpenGL Driver");
    EXPECT_STREQ(GetGLDriverName(3), "SGI Software OpenGL Driver");
    EXPECT_STREQ(GetGLDriverName(4), "");
    EXPECT_STREQ(GetGLDriverName(-1), "");
}

// The library is loaded by name, asked for one screen format and unloaded again; generic
// acceleration without the generic flag counts as unaccelerated.
TEST_F(DriverTest, IsAcceleratedDriverClassifiesTheLibrarysScreenFormat) {
    struct Case {
        DWORD   flags;
        int32_t accelerated;
    } cases[] = {
        {PFD_GENERIC_FORMAT, 0},                           // generic software
        {0, 1},                                            // the driver's own
        {PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED, 1}, // generic accelerated
        {PFD_GENERIC_ACCELERATED, 0},
    };
    PlatformRegisterModule("ICD.DLL", fakegl::Exports());
    for (const Case& c : cases) {
        fakegl::Reset();
        fakegl::SetPixelFormatFlags(c.flags);
        EXPECT_EQ(IsAcceleratedDriver("icd.dll"), c.accelerated) << c.flags;
        EXPECT_EQ(fakegl::Texts("wglChoosePixelFormat").size(), 1u);
        EXPECT_EQ(PlatformModuleLoadCount("ICD.DLL"), 0);
    }
    // A failed choice, a library lacking wglDescribePixelFormat (which then never calls
    // wglChoosePixelFormat) and a missing library all give 0 without an error box.
    fakegl::SetReturn("wglChoosePixelFormat", 0);
    EXPECT_EQ(IsAcceleratedDriver("icd.dll"), 0);
    PlatformRegisterModule("ICD.DLL", fakegl::Exports({"wglDescribePixelFormat"}));
    fakegl::Reset();
    EXPECT_EQ(IsAcceleratedDriver("icd.dll"), 0);
    EXPECT_EQ(fakegl::Count("wglChoosePixelFormat"), 0);
    EXPECT_EQ(IsAcceleratedDriver("missing.dll"), 0);
    EXPECT_TRUE(PlatformMessageBoxes().empty());
}

int32_t    boardCount = 0;
// Registered as glide2x.dll's _grSstQueryBoards@4; writes boardCount into the first four bytes of
// the caller's configuration and reports success.
int WINAPI FakeQueryBoards(void* configuration) {
    std::memcpy(configuration, &boardCount, sizeof boardCount);
    return 1;
}

TEST_F(DriverTest, HasGlideBoardReadsTheBoardCount) {
    PlatformRegisterModule("glide2x.dll",
                           {{"_grSstQueryBoards@4", PlatformProc(&FakeQueryBoards)}});
    // Only a positive board count reports a board, so -1 gives 0; the library is unloaded
    // afterwards, and without the export the answer is 0.
    for (int32_t count : {0, 1, 2, -1}) {
        boardCount = count;
        EXPECT_EQ(HasGlideBoard(), count > 0 ? 1 : 0) << count;
    }
    EXPECT_EQ(PlatformModuleLoadCount("glide2x.dll"), 0);
    PlatformRegisterModule("glide2x.dll", {});
    EXPECT_EQ(HasGlideBoard(), 0);
}

} // namespace
