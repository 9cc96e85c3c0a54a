// CRasterizer on the fake driver and platform: the default state, both projections with their
// exact values (the perspective one shifted by fractions of a pixel too), multisampling switched,
// the frame bracket, the display mode and the context's ownership.
#include "render/Rasterizer.h"

#include "RenderFixture.h"

namespace {

using Texts = std::vector<std::string>;

class RasterizerTest : public RenderFixture {};

TEST_F(RasterizerTest, CreateOwnsTheContextAndReleaseDeletesItOnce) {
    CRasterizer rasterizer;
    ASSERT_TRUE(rasterizer.Create(deviceContext));
    EXPECT_EQ(rasterizer.deviceContext, deviceContext);
    EXPECT_NE(rasterizer.renderContext, nullptr);
    EXPECT_EQ(fakegl::Count("wglMakeCurrent"), 1);
    fakegl::ClearCalls();
    rasterizer.Release();
    rasterizer.Release();
    EXPECT_EQ(rasterizer.renderContext, nullptr);
    EXPECT_EQ(fakegl::Count("wglDeleteContext"), 1);
}

TEST_F(RasterizerTest, AFailedCreateKeepsTheDeviceContextAndLeavesNothingToRelease) {
    FakePlatformFail("SetPixelFormat");
    CRasterizer* rasterizer = new CRasterizer();
    EXPECT_FALSE(rasterizer->Create(deviceContext));
    EXPECT_EQ(rasterizer->deviceContext, deviceContext);
    EXPECT_EQ(rasterizer->renderContext, nullptr);
    fakegl::ClearCalls();
    delete rasterizer;
    EXPECT_TRUE(fakegl::Calls().empty());
}

TEST_F(RasterizerTest, DefaultStateInOrder) {
    MakeContext();
    CRasterizer rasterizer;
    rasterizer.SetDefaultState();
    // 0x1801 (a buffer name, not a capability) is not passed to glDisable.
    Texts expected = {"glClearColor(0.2, 0.2, 0.2, 1)",
                      "glClearDepth(1)",
                      "glDisable(GL_BLEND)",
                      "glDisable(GL_DITHER)",
                      "glDisable(GL_LIGHTING)",
                      "glDisable(GL_LIGHT0)",
                      "glEnable(GL_DEPTH_TEST)",
                      "glDepthFunc(GL_LEQUAL)",
                      "glEnable(GL_CULL_FACE)",
                      "glFrontFace(GL_CW)",
                      "glCullFace(GL_BACK)",
                      "glShadeModel(GL_SMOOTH)",
                      "glEnable(GL_TEXTURE_2D)",
                      "glPolygonMode(GL_FRONT_AND_BACK, GL_FILL)",
                      "glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST)",
                      "glEnableClientState(GL_VERTEX_ARRAY)",
                      "glEnableClientState(GL_NORMAL_ARRAY)",
                      "glEnableClientState(GL_TEXTURE_COORD_ARRAY)"};
    EXPECT_EQ(fakegl::Texts(), expected);
}

// 45 degrees span the shorter side; the longer one is wider by the window's proportions, so that
// a tall window keeps the picture's proportions as a wide one does.
TEST_F(RasterizerTest, PerspectiveSpans45DegreesAcrossTheShorterSide) {
    MakeContext();
    struct Case {
        int32_t width, height;
        float   halfWidth, halfHeight;
    } cases[] = {{800, 600, 0.55228478f, 0.41421357f},
                 {600, 800, 0.41421357f, 0.55228478f},
                 {512, 512, 0.41421357f, 0.41421357f}};
    for (const Case& c : cases) {
        fakegl::ClearCalls();
        CRasterizer rasterizer;
        rasterizer.SetPerspective(c.width, c.height);
        Texts names;
        for (const fakegl::Call& call : fakegl::Calls())
            names.push_back(call.Name());
        Texts expected = {"glMatrixMode", "glLoadIdentity", "glFrustum", "glMatrixMode",
                          "glLoadIdentity"};
        ASSERT_EQ(names, expected) << c.width << "x" << c.height;
        EXPECT_EQ(fakegl::Calls()[0].args[0].integer, GL_PROJECTION);
        EXPECT_EQ(fakegl::Calls()[3].args[0].integer, GL_MODELVIEW);
        const std::vector<fakegl::Arg>& frustum = fakegl::Calls()[2].args;
        double                          expectedArgs[] = {-c.halfWidth, c.halfWidth, -c.halfHeight,
                                                          c.halfHeight, 1.0,         5000.0};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(frustum[i].real, expectedArgs[i]) << c.width << "x" << c.height << " #" << i;
    }
}

// A shift of (dx, dy) pixels moves the near plane's window by that share of its size the other
// way, so that the picture moves right and up; its size stays.
TEST_F(RasterizerTest, AShiftMovesThePictureByFractionsOfAPixel) {
    MakeContext();
    const double halfWidth = 0.55228478, halfHeight = 0.41421357; // 800 x 600, as above
    struct Case {
        double shiftX, shiftY;
    } cases[] = {{1.0 / 3.0, 0.0}, {-1.0 / 3.0, 1.0 / 3.0}, {0.5, -0.25}};
    for (const Case& c : cases) {
        CRasterizer rasterizer;
        rasterizer.shiftX = c.shiftX, rasterizer.shiftY = c.shiftY;
        fakegl::ClearCalls();
        rasterizer.SetPerspective(800, 600);
        ASSERT_EQ(fakegl::Count("glFrustum"), 1);
        const std::vector<fakegl::Arg>& frustum = fakegl::Calls()[2].args;
        double across = -2.0 * halfWidth * c.shiftX / 800, up = -2.0 * halfHeight * c.shiftY / 600;
        double expectedArgs[] = {
            across - halfWidth, across + halfWidth, up - halfHeight, up + halfHeight, 1.0, 5000.0};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(frustum[i].real, expectedArgs[i], 1e-7) << c.shiftX << " #" << i;
    }
}

// Only a context with samples switches multisampling; the demo's has none and makes no call.
TEST_F(RasterizerTest, MultisamplingIsSwitchedOnlyOnAContextWithSamples) {
    MakeContext();
    CRasterizer rasterizer;
    rasterizer.SetMultisample(true);
    rasterizer.SetMultisample(false);
    EXPECT_TRUE(fakegl::Calls().empty());
    rasterizer.samples = 4;
    rasterizer.SetMultisample(false);
    rasterizer.SetMultisample(true);
    EXPECT_EQ(fakegl::Texts(),
              (Texts{"glDisable(GL_MULTISAMPLE_ARB)", "glEnable(GL_MULTISAMPLE_ARB)"}));
}

// Framed views move the clipping planes; the frustum keeps its 45 degrees at the new near plane.
TEST_F(RasterizerTest, PerspectiveUsesTheClippingPlanesItIsGiven) {
    MakeContext();
    CRasterizer rasterizer;
    EXPECT_EQ(rasterizer.nearPlane, 1.0);
    EXPECT_EQ(rasterizer.farPlane, 5000.0);
    rasterizer.nearPlane = 0.001;
    rasterizer.farPlane = 250000.0;
    fakegl::ClearCalls();
    rasterizer.SetPerspective(800, 600);
    ASSERT_EQ(fakegl::Count("glFrustum"), 1);
    const std::vector<fakegl::Arg>& frustum = fakegl::Calls()[2].args;
    double                          expectedArgs[] = {-0.00055228478, 0.00055228478, -0.00041421357,
                                                      0.00041421357,  0.001,         250000.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(frustum[i].real, expectedArgs[i], 1e-10) << i;
}

TEST_F(RasterizerTest, OrthographicIsInWindowPixelsFromTheTopLeft) {
    MakeContext();
    CRasterizer rasterizer;
    rasterizer.SetOrthographic(800, 600);
    Texts expected = {"glMatrixMode(GL_PROJECTION)", "glLoadIdentity()",
                      "glOrtho(0, 800, 600, 0, -1, 1)", "glMatrixMode(GL_MODELVIEW)",
                      "glLoadIdentity()"};
    EXPECT_EQ(fakegl::Texts(), expected);
    fakegl::ClearCalls();
    rasterizer.SetViewport(0, 0, 800, 600);
    EXPECT_EQ(fakegl::Texts(), Texts{"glViewport(0, 0, 800, 600)"});
}

TEST_F(RasterizerTest, FramesBalanceThePushesAndSwapOnce) {
    CRasterizer rasterizer;
    ASSERT_TRUE(rasterizer.Create(deviceContext));
    fakegl::ClearCalls();
    rasterizer.BeginScene();
    EXPECT_EQ(fakegl::Texts(),
              (Texts{"glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)", "glPushMatrix()"}));
    fakegl::ClearCalls();
    rasterizer.EndScene();
    // Driver 0 swaps through GDI32's SwapBuffers, which the fake platform serves.
    EXPECT_EQ(fakegl::Texts(), (Texts{"glPopMatrix()", "glFinish()"}));
    EXPECT_EQ(FakeSwapCount(), 1);
    fakegl::ClearCalls();
    for (int frame = 0; frame < 4; ++frame) {
        rasterizer.BeginScene();
        rasterizer.EndScene();
    }
    EXPECT_EQ(fakegl::Count("glPushMatrix"), 4);
    EXPECT_EQ(fakegl::Count("glPopMatrix"), 4);
    EXPECT_EQ(FakeSwapCount(), 5);
}

} // namespace

namespace {

std::vector<std::string> DisplayCalls() {
    std::vector<std::string> found;
    for (const std::string& call : FakePlatformCalls())
        for (const char* prefix : {"GetDC", "GetDeviceCaps", "ReleaseDC", "ChangeDisplaySettingsA"})
            if (call.rfind(prefix, 0) == 0) {
                found.push_back(call);
                break;
            }
    return found;
}

TEST_F(RasterizerTest, DisplayModeUsesTheDesktopDepthWhateverIsAsked) {
    FakeSetBitsPerPixel(32);
    FakePlatformClearCalls();
    CRasterizer rasterizer;
    EXPECT_TRUE(rasterizer.SetDisplayMode(640, 480, 8));
    EXPECT_EQ(DisplayCalls(), (Texts{"GetDC", "GetDeviceCaps(12)", "ReleaseDC",
                                     "ChangeDisplaySettingsA(0x5C0000, 32, 640, 480, 0, 0)"}));
    FakePlatformFail("ChangeDisplaySettingsA");
    EXPECT_FALSE(rasterizer.SetDisplayMode(1600, 1200, 16));
    FakePlatformFail("ChangeDisplaySettingsA", false);
    FakePlatformClearCalls();
    rasterizer.RestoreDisplayMode();
    EXPECT_EQ(DisplayCalls(), Texts{"ChangeDisplaySettingsA(null, 0)"});
}

} // namespace
