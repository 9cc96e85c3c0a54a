// CRasterizer on the fake driver and platform: the default state, both projections with their
// exact values, the frame bracket with and without the multisampled framebuffer (made, resolved,
// made anew, refused), the display mode and the context's ownership.
#include "render/Rasterizer.h"

#include "RenderFixture.h"

namespace {

using Texts = std::vector<std::string>;

class RasterizerTest : public RenderFixture {};

// Create keeps the device context it is given, makes a render context and makes it current exactly
// once; a second Release finds renderContext null and deletes nothing more.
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
    // With SetPixelFormat failing, Create returns false and renderContext stays null, yet
    // deviceContext is still kept.
    FakePlatformFail("SetPixelFormat");
    CRasterizer* rasterizer = new CRasterizer();
    EXPECT_FALSE(rasterizer->Create(deviceContext));
    EXPECT_EQ(rasterizer->deviceContext, deviceContext);
    EXPECT_EQ(rasterizer->renderContext, nullptr);
    fakegl::ClearCalls();
    // The destructor issues no driver calls, so a failed Create leaves nothing for it to release.
    delete rasterizer;
    EXPECT_TRUE(fakegl::Calls().empty());
}

TEST_F(RasterizerTest, DefaultStateInOrder) {
    MakeContext();
    CRasterizer rasterizer;
    // The whole vector is compared, so the order of these calls is checked as well as their
    // arguments.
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
    // Worked: tan(22.5°) is 0.41421357, the half of the shorter side at the near plane 1; for 800
    // x 600 the half width is 0.41421357 × 800 / 600 = 0.55228478, and a square window gets
    // 0.41421357 on both.
    MakeContext();
    struct Case {
        int32_t width, height;
        float   halfWidth, halfHeight;
    } cases[] = {{800, 600, 0.55228478f, 0.41421357f},
                 {600, 800, 0.41421357f, 0.55228478f},
                 {512, 512, 0.41421357f, 0.41421357f}};
    for (const Case& c : cases) {
        fakegl::ClearCalls();
        // A new rasterizer for each case, so no state from an earlier size reaches the next.
        CRasterizer rasterizer;
        rasterizer.SetPerspective(c.width, c.height);
        Texts names;
        for (const fakegl::Call& call : fakegl::Calls())
            names.push_back(call.Name());
        Texts expected = {"glMatrixMode", "glLoadIdentity", "glFrustum", "glMatrixMode",
                          "glLoadIdentity"};
        ASSERT_EQ(names, expected) << c.width << "x" << c.height;
        // The projection is set first and the model-view is then reset to the identity, so the
        // call leaves the model-view matrix current and cleared.
        EXPECT_EQ(fakegl::Calls()[0].args[0].integer, GL_PROJECTION);
        EXPECT_EQ(fakegl::Calls()[3].args[0].integer, GL_MODELVIEW);
        const std::vector<fakegl::Arg>& frustum = fakegl::Calls()[2].args;
        double                          expectedArgs[] = {-c.halfWidth, c.halfWidth, -c.halfHeight,
                                                          c.halfHeight, 1.0,         5000.0};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(frustum[i].real, expectedArgs[i]) << c.width << "x" << c.height << " #" << i;
    }
}

// Framed views move the clipping planes; the frustum keeps its 45 degrees at the new near plane.
TEST_F(RasterizerTest, PerspectiveUsesTheClippingPlanesItIsGiven) {
    MakeContext();
    CRasterizer rasterizer;
    // Unless changed, the planes are 1 and 5000, the near and far values seen in the previous
    // test.
    EXPECT_EQ(rasterizer.nearPlane, 1.0);
    EXPECT_EQ(rasterizer.farPlane, 5000.0);
    rasterizer.nearPlane = 0.001;
    rasterizer.farPlane = 250000.0;
    fakegl::ClearCalls();
    rasterizer.SetPerspective(800, 600);
    ASSERT_EQ(fakegl::Count("glFrustum"), 1);
    const std::vector<fakegl::Arg>& frustum = fakegl::Calls()[2].args;
    // The half sizes scale with the near plane: 0.001 × 0.55228478 = 0.00055228478 and 0.001 ×
    // 0.41421357 = 0.00041421357; a tolerance is used because these products need not round to the
    // written decimals exactly.
    double                          expectedArgs[] = {-0.00055228478, 0.00055228478, -0.00041421357,
                                                      0.00041421357,  0.001,         250000.0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(frustum[i].real, expectedArgs[i], 1e-10) << i;
}

TEST_F(RasterizerTest, OrthographicIsInWindowPixelsFromTheTopLeft) {
    MakeContext();
    CRasterizer rasterizer;
    // Top is 0 and bottom 600, so y grows downwards from the top-left corner, one unit per pixel,
    // with depth from -1 to 1.
    rasterizer.SetOrthographic(800, 600);
    Texts expected = {"glMatrixMode(GL_PROJECTION)", "glLoadIdentity()",
                      "glOrtho(0, 800, 600, 0, -1, 1)", "glMatrixMode(GL_MODELVIEW)",
                      "glLoadIdentity()"};
    EXPECT_EQ(fakegl::Texts(), expected);
    fakegl::ClearCalls();
    rasterizer.SetViewport(0, 0, 800, 600);
    // SetViewport passes its four values straight to glViewport.
    EXPECT_EQ(fakegl::Texts(), Texts{"glViewport(0, 0, 800, 600)"});
}

TEST_F(RasterizerTest, FramesBalanceThePushesAndSwapOnce) {
    CRasterizer rasterizer;
    ASSERT_TRUE(rasterizer.Create(deviceContext));
    fakegl::ClearCalls();
    // BeginScene clears depth and colour and pushes a matrix; EndScene pops it, waits with
    // glFinish and then swaps.
    rasterizer.BeginScene();
    EXPECT_EQ(fakegl::Texts(),
              (Texts{"glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)", "glPushMatrix()"}));
    fakegl::ClearCalls();
    rasterizer.EndScene();
    // Driver 0 swaps through GDI32's SwapBuffers, which the fake platform serves.
    EXPECT_EQ(fakegl::Texts(), (Texts{"glPopMatrix()", "glFinish()"}));
    // FakeSwapCount is not reset by fakegl::ClearCalls, so after four more frames it reads 1 + 4 =
    // 5.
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

// A rasterizer on a driver that offers the framebuffer functions with at most 4 samples, its
// viewport 800 x 600, asking for samples per pixel; the log starts empty.
void MakeMultisampling(CRasterizer* rasterizer, HDC deviceContext, int32_t samples) {
    // An ARB framebuffer object extension and a limit of 4 samples let the first scene build a
    // multisampled target; the viewport is set because the target is sized from it.
    fakegl::SetString(GL_EXTENSIONS, "GL_ARB_framebuffer_object");
    fakegl::SetInteger(GL_MAX_SAMPLES_EXT, 4);
    ASSERT_TRUE(rasterizer->Create(deviceContext));
    rasterizer->SetViewport(0, 0, 800, 600);
    rasterizer->sceneSamples = samples;
    // Clearing here leaves only the scene's own calls in the log.
    fakegl::ClearCalls();
}

// The calls that make the framebuffer for a size and samples: names 1 to 3, complete.
Texts TargetMade(int width, int height, int samples, int first = 1) {
    // Names come from the fake driver in sequence: the framebuffer gets first and its colour and
    // depth renderbuffers first + 1 and first + 2, so with first 4 they are 4, 5 and 6.
    std::string size = std::to_string(width) + ", " + std::to_string(height);
    std::string n = std::to_string(samples), colour = std::to_string(first + 1),
                depth = std::to_string(first + 2);
    // The renderbuffer binding goes back to 0 before the completeness check, which is the last
    // call.
    return {"glGenFramebuffersEXT(1, ptr)",
            "glGenRenderbuffersEXT(1, ptr)",
            "glGenRenderbuffersEXT(1, ptr)",
            "glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, " + std::to_string(first) + ")",
            "glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, " + colour + ")",
            "glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, " + n + ", GL_RGBA8, " +
                size + ")",
            "glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, "
            "GL_RENDERBUFFER_EXT, " +
                colour + ")",
            "glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, " + depth + ")",
            "glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, " + n +
                ", GL_DEPTH_COMPONENT24, " + size + ")",
            "glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, "
            "GL_RENDERBUFFER_EXT, " +
                depth + ")",
            "glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0)",
            "glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)"};
}

// The first scene asking for samples looks for the functions and makes the framebuffer; each
// scene goes into it and is resolved into the back buffer once, by ResolveScene or by the end of
// the frame, whose swap then shows it.
TEST_F(RasterizerTest, AMultisampledSceneIsDrawnIntoItsFramebufferAndResolvedOnce) {
    CRasterizer rasterizer;
    MakeMultisampling(&rasterizer, deviceContext, 4);
    rasterizer.BeginScene();
    EXPECT_TRUE(rasterizer.sceneMultisampled);
    Texts expected = {"glGetString(GL_EXTENSIONS)"};
    // The first multisampled scene reads the extension string, looks up ten functions through
    // wglGetProcAddress and reads the driver's sample limit before making the target; only then is
    // it bound, cleared and pushed.
    expected.insert(expected.end(), 10, "wglGetProcAddress(ptr)");
    expected.push_back("glGetIntegerv(GL_MAX_SAMPLES_EXT, ptr)");
    Texts made = TargetMade(800, 600, 4);
    expected.insert(expected.end(), made.begin(), made.end());
    expected.insert(expected.end(),
                    {"glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 1)",
                     "glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)", "glPushMatrix()"});
    EXPECT_EQ(fakegl::Texts(), expected);

    const Texts resolve = {"glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 1)",
                           "glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0)",
                           "glBlitFramebufferEXT(0, 0, 800, 600, 0, 0, 800, 600, "
                           "GL_COLOR_BUFFER_BIT, GL_NEAREST)",
                           "glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0)",
                           "glClear(GL_DEPTH_BUFFER_BIT)"};
    fakegl::ClearCalls();
    // The second ResolveScene adds nothing: the resolve reads framebuffer 1, blits the whole 800 x
    // 600 colour into the back buffer with nearest filtering, binds the back buffer and clears
    // only its depth, so the resolved colour stays.
    rasterizer.ResolveScene();
    rasterizer.ResolveScene();
    EXPECT_EQ(fakegl::Texts(), resolve);
    fakegl::ClearCalls();
    // Once resolved, EndScene does not blit again; it only pops, finishes and swaps.
    rasterizer.EndScene();
    EXPECT_EQ(fakegl::Texts(), (Texts{"glPopMatrix()", "glFinish()"}));

    fakegl::ClearCalls();
    // Without an explicit ResolveScene, EndScene resolves before it pops the matrix, and the
    // target made in the first frame is bound again without being remade.
    rasterizer.BeginScene(); // nothing is made again
    rasterizer.EndScene();
    expected = {"glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 1)",
                "glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)", "glPushMatrix()"};
    expected.insert(expected.end(), resolve.begin(), resolve.end());
    expected.insert(expected.end(), {"glPopMatrix()", "glFinish()"});
    EXPECT_EQ(fakegl::Texts(), expected);
    EXPECT_EQ(FakeSwapCount(), 2);
}

// A new viewport size or sample count makes the framebuffer and its renderbuffers anew (the old
// names deleted first), the samples at most the driver's; a scene without samples goes back to
// the back buffer; Release deletes the last ones before the context.
TEST_F(RasterizerTest, TheFramebufferIsMadeAnewForANewSizeAndDeletedBeforeTheContext) {
    CRasterizer rasterizer;
    MakeMultisampling(&rasterizer, deviceContext, 4);
    rasterizer.BeginScene();
    rasterizer.EndScene();
    const Texts deleted = {"glDeleteFramebuffersEXT(1, ptr)", "glDeleteRenderbuffersEXT(1, ptr)",
                           "glDeleteRenderbuffersEXT(1, ptr)"};
    struct Case {
        int32_t width, height, samples;
        int     madeSamples; // 0: not made again (8 samples asked become the 4 it has)
    } cases[] = {{640, 480, 4, 4}, {640, 480, 8, 0}, {1024, 300, 2, 2}};
    // The first target took names 1 to 3, so the first remake starts at 4 and each later remake
    // moves on by 3.
    int first = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Each case changes the viewport before the scene: 800 x 600 to 640 x 480, then the same
        // size with more samples, then 1024 x 300 with 2.
        rasterizer.SetViewport(0, 0, c.width, c.height);
        rasterizer.sceneSamples = c.samples;
        fakegl::ClearCalls();
        rasterizer.BeginScene();
        Texts calls = fakegl::Texts();
        if (c.madeSamples == 0) {
            EXPECT_EQ(fakegl::Count("glGenFramebuffersEXT"), 0);
        } else {
            Texts made = TargetMade(c.width, c.height, c.madeSamples, first);
            ASSERT_GE(calls.size(), deleted.size() + made.size());
            // The three old names are deleted before any new one is generated.
            EXPECT_EQ(Texts(calls.begin(), calls.begin() + 3), deleted);
            EXPECT_EQ(Texts(calls.begin() + 3, calls.begin() + 3 + made.size()), made);
            first += 3;
        }
        rasterizer.EndScene();
        // In each case the resolve blit covers the current viewport, whether or not the target was
        // remade.
        EXPECT_EQ(fakegl::Texts("glBlitFramebufferEXT").back(),
                  "glBlitFramebufferEXT(0, 0, " + std::to_string(c.width) + ", " +
                      std::to_string(c.height) + ", 0, 0, " + std::to_string(c.width) + ", " +
                      std::to_string(c.height) + ", GL_COLOR_BUFFER_BIT, GL_NEAREST)");
    }
    // This scene is never ended, so the multisampled target is still bound when the next
    // BeginScene, now without samples, binds the back buffer, name 0, first.
    rasterizer.BeginScene(); // left bound, unresolved
    rasterizer.sceneSamples = 0;
    fakegl::ClearCalls();
    rasterizer.BeginScene();
    EXPECT_FALSE(rasterizer.sceneMultisampled);
    EXPECT_EQ(fakegl::Texts().front(), "glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0)");
    rasterizer.EndScene();
    // A scene without samples is not resolved, so no blit follows.
    EXPECT_EQ(fakegl::Count("glBlitFramebufferEXT"), 0);

    fakegl::ClearCalls();
    rasterizer.Release();
    Texts expected = deleted;
    // The framebuffer and renderbuffers are deleted while the context is still current, before it
    // is released and deleted.
    expected.insert(expected.end(), {"wglMakeCurrent(null, null)", "wglDeleteContext(ptr)"});
    EXPECT_EQ(fakegl::Texts(), expected);
}

// Without the functions, or when the framebuffer is not complete, the scene goes into the back
// buffer with the demo's calls; a framebuffer that was refused is not tried again for that size.
TEST_F(RasterizerTest, WithoutAFramebufferTheSceneGoesIntoTheBackBuffer) {
    struct Case {
        const char* why;
        const char* extensions;
        GLint       mostSamples;
        int64_t     status;
        int         made; // glGenFramebuffersEXT calls
    } cases[] = {
        {"no extensions", "", 4, GL_FRAMEBUFFER_COMPLETE_EXT, 0},
        {"no blit", "GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample", 4,
         GL_FRAMEBUFFER_COMPLETE_EXT, 0},
        {"one sample", "GL_ARB_framebuffer_object", 1, GL_FRAMEBUFFER_COMPLETE_EXT, 0},
        {"incomplete", "GL_ARB_framebuffer_object", 4, GL_FRAMEBUFFER_UNSUPPORTED_EXT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Reset for each case so the extension string, the sample limit and the status return do
        // not carry over from the case before.
        fakegl::Reset();
        fakegl::SetString(GL_EXTENSIONS, c.extensions);
        fakegl::SetInteger(GL_MAX_SAMPLES_EXT, c.mostSamples);
        fakegl::SetReturn("glCheckFramebufferStatusEXT", c.status);
        CRasterizer rasterizer;
        ASSERT_TRUE(rasterizer.Create(deviceContext));
        rasterizer.SetViewport(0, 0, 800, 600);
        rasterizer.sceneSamples = 4;
        // Three frames show that a refused target stays refused: in the incomplete case it is made
        // and deleted once, never again for the same 800 x 600.
        for (int frame = 0; frame < 3; ++frame) {
            rasterizer.BeginScene();
            EXPECT_FALSE(rasterizer.sceneMultisampled);
            rasterizer.ResolveScene();
            rasterizer.EndScene();
        }
        EXPECT_EQ(fakegl::Count("glGenFramebuffersEXT"), c.made);
        EXPECT_EQ(fakegl::Count("glDeleteFramebuffersEXT"), c.made);
        EXPECT_EQ(fakegl::Count("glBlitFramebufferEXT"), 0);
        Texts calls = fakegl::Texts();
        // The last frame is a plain back-buffer scene: clear, push, pop, finish, with no bind or
        // blit between.
        Texts last(calls.end() - 4, calls.end());
        EXPECT_EQ(last, (Texts{"glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)",
                               "glPushMatrix()", "glPopMatrix()", "glFinish()"}));
        if (c.made) {
            auto bound = fakegl::Texts("glBindFramebufferEXT");
            // After the incomplete target is deleted, the back buffer, name 0, is the one left
            // bound.
            EXPECT_EQ(bound.back(), "glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0)");
        }
        rasterizer.Release();
    }
}

} // namespace

namespace {

// The fake platform's log cut down to the calls that read the screen's depth and change the
// display mode, in order.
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
    // The depth of 8 asked for is ignored: the desktop's 32, read through a screen device context
    // that is released before the change, goes to ChangeDisplaySettingsA.
    EXPECT_TRUE(rasterizer.SetDisplayMode(640, 480, 8));
    EXPECT_EQ(DisplayCalls(), (Texts{"GetDC", "GetDeviceCaps(12)", "ReleaseDC",
                                     "ChangeDisplaySettingsA(0x5C0000, 32, 640, 480, 0, 0)"}));
    FakePlatformFail("ChangeDisplaySettingsA");
    // When ChangeDisplaySettingsA fails, SetDisplayMode returns false.
    EXPECT_FALSE(rasterizer.SetDisplayMode(1600, 1200, 16));
    FakePlatformFail("ChangeDisplaySettingsA", false);
    FakePlatformClearCalls();
    // RestoreDisplayMode passes a null mode and no flags, which returns the display to the mode
    // stored in the registry.
    rasterizer.RestoreDisplayMode();
    EXPECT_EQ(DisplayCalls(), Texts{"ChangeDisplaySettingsA(null, 0)"});
}

} // namespace
