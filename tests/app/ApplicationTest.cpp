// CApplication on the fake platform and the recording fake driver: set-up and its failures, the
// mouse mapping, the frame rate, one frame's calls, a multisampled scene resolved before the
// overlay, a picture smoothed after the read-back with its text kept crisp, and a teardown after
// which no OpenGL call is made.
#include "AppFixture.h"

#include "render/Camera.h"
#include "render/Font.h"
#include "render/Rasterizer.h"
#include "resource/Texture.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

using Texts = std::vector<std::string>;

class ApplicationTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        deviceContext = MakeWindow();
        ASSERT_NE(deviceContext, nullptr);
    }
    HDC deviceContext = nullptr;
};

// Index of the first recorded call with this text, or -1.
int IndexOf(const Texts& texts, const std::string& text) {
    auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

TEST_F(ApplicationTest, CreateSetsUpTheWholeDevice) {
    FakeSetPerformanceCounter(3000000);
    CApplication application;
    ASSERT_TRUE(application.Create(deviceContext, 800, 600, 16));
    EXPECT_EQ(application.failure, nullptr);
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 1);
    ASSERT_NE(application.rasterizer, nullptr);
    EXPECT_EQ(application.rasterizer->deviceContext, deviceContext);
    ASSERT_NE(application.font, nullptr);
    EXPECT_STREQ(application.font->GetName(), "Comic Sans MS");
    EXPECT_EQ(application.font->bitmapHeight, 16u);
    ASSERT_NE(application.camera, nullptr);
    EXPECT_EQ(application.camera->distance, 10.0f);
    EXPECT_EQ(application.viewWidth, 800);
    EXPECT_EQ(application.viewHeight, 600);

    // Default state, then the viewport, then the font's texture.
    Texts texts = fakegl::Texts();
    int   lastState = IndexOf(texts, "glEnableClientState(GL_TEXTURE_COORD_ARRAY)");
    int   viewport = IndexOf(texts, "glViewport(0, 0, 800, 600)");
    int   fontTexture = IndexOf(texts, "glGenTextures(1, ptr)");
    EXPECT_GT(lastState, IndexOf(texts, "wglMakeCurrent(ptr, ptr)"));
    EXPECT_EQ(viewport, lastState + 1);
    EXPECT_GT(fontTexture, viewport);

    // The timer started at the end: application time counts from Create.
    FakeSetPerformanceCounter(4500000);
    EXPECT_FLOAT_EQ(AppTimer(TimerApplicationTime), 1.5f);
}

TEST_F(ApplicationTest, EachFailedStepIsNamedAndReleaseUnloadsTheDriver) {
    struct Case {
        const char* step;
        const char* failureWords;
        bool        rasterizer, font;
    } cases[] = {
        {"driver", "driver library", false, false},
        {"context", "rendering context", true, false},
        {"font", "font", true, true},
    };
    for (const Case& c : cases) {
        SetUp();
        if (std::strcmp(c.step, "driver") == 0)
            PlatformUnregisterModule("OPENGL32.DLL");
        if (std::strcmp(c.step, "context") == 0)
            FakePlatformFail("SetPixelFormat");
        if (std::strcmp(c.step, "font") == 0)
            fakegl::SetInteger(GL_MAX_TEXTURE_SIZE, 0);
        CApplication application;
        EXPECT_FALSE(application.Create(deviceContext, 800, 600, 16)) << c.step;
        ASSERT_NE(application.failure, nullptr) << c.step;
        EXPECT_NE(std::strstr(application.failure, c.failureWords), nullptr) << application.failure;
        EXPECT_EQ(application.rasterizer != nullptr, c.rasterizer) << c.step;
        EXPECT_EQ(application.font != nullptr, c.font) << c.step;
        EXPECT_EQ(application.camera, nullptr) << c.step;
        application.Release();
        EXPECT_EQ(application.rasterizer, nullptr);
        EXPECT_EQ(application.font, nullptr);
        EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0) << c.step;
        TearDown();
    }
}

TEST_F(ApplicationTest, MouseDragsMoveTheCamera) {
    struct Case {
        const char* name;
        bool        left, right, leftShift, rightShift;
        int         dx, dy;
        float       rotationX, rotationY, rotationZ, panX, panY, distance;
    } cases[] = {
        {"left turns about x and y", true, false, false, false, 10, 5, 5, 10, 0, 0, 0, 10},
        {"left with left Shift turns about z", true, false, true, false, 10, 5, 0, 0, 10, 0, 0, 10},
        {"right pans", false, true, false, false, 50, 0, 0, 0, 0, 1, 0, 10},
        {"right pans vertically", false, true, false, false, 0, -25, 0, 0, 0, 0, -0.5f, 10},
        {"right with left Shift zooms fast", false, true, true, false, 50, 0, 0, 0, 0, 0, 0, 20},
        {"right with left Shift zooms slowly", false, true, true, false, 0, 50, 0, 0, 0, 0, 0, 11},
        {"right Shift does not count", true, true, false, true, 50, 0, 0, 50, 0, 1, 0, 10},
        {"both buttons, left first", true, true, false, false, 10, 5, 5, 10, 0, 0.2f, 0.1f, 10},
        {"no button moves nothing", false, false, true, false, 40, 40, 0, 0, 0, 0, 0, 10},
    };
    for (const Case& c : cases) {
        SetUp();
        CApplication application;
        ASSERT_TRUE(application.Create(deviceContext, 800, 600, 16));
        FakeSetCursorPos(300, 200);
        application.Update(); // remembers the position; no button is down yet
        FakeSetKeyState(VK_LBUTTON, c.left ? static_cast<SHORT>(0x8000) : 0);
        FakeSetKeyState(VK_RBUTTON, c.right ? static_cast<SHORT>(0x8000) : 0);
        FakeSetKeyState(VK_LSHIFT, c.leftShift ? static_cast<SHORT>(0x8000) : 0);
        FakeSetKeyState(VK_RSHIFT, c.rightShift ? static_cast<SHORT>(0x8000) : 0);
        FakeSetCursorPos(300 + c.dx, 200 + c.dy);
        application.Update();
        const CCamera& camera = *application.camera;
        EXPECT_FLOAT_EQ(camera.rotationX, c.rotationX) << c.name;
        EXPECT_FLOAT_EQ(camera.rotationY, c.rotationY) << c.name;
        EXPECT_FLOAT_EQ(camera.rotationZ, c.rotationZ) << c.name;
        EXPECT_FLOAT_EQ(camera.panX, c.panX) << c.name;
        EXPECT_FLOAT_EQ(camera.panY, c.panY) << c.name;
        EXPECT_FLOAT_EQ(camera.distance, c.distance) << c.name;
        EXPECT_EQ(application.lastCursorX, 300 + c.dx) << c.name;
        EXPECT_EQ(application.lastCursorY, 200 + c.dy) << c.name;
        for (int key : {VK_LBUTTON, VK_RBUTTON, VK_LSHIFT, VK_RSHIFT})
            FakeSetKeyState(key, 0);
        application.Release();
        TearDown();
    }
}

// On a machine up for 30 days (a 10 MHz counter near 2.6e13), where a raw reading in single
// precision comes in steps of 1/4 s. The clock counts from the timer start in Create.
TEST_F(ApplicationTest, FrameRateRefreshesOncePerSecondWindowAfterWeeksOfUptime) {
    const int64_t start = 30LL * 24 * 3600 * 10000000;
    auto          at = [&](int64_t milliseconds) {
        FakeSetPerformanceFrequency(10000000);
        FakeSetPerformanceCounter(start + milliseconds * 10000);
    };
    at(0);
    CApplication application;
    ASSERT_TRUE(application.Create(deviceContext, 800, 600, 16));
    at(1000);
    application.UpdateFrameRate(); // one second exactly: not more than one second
    EXPECT_EQ(application.frameRate, 0.0f);
    at(1250);
    application.UpdateFrameRate(); // the first window: 2 frames over 1.25 s
    EXPECT_FLOAT_EQ(application.frameRate, 1.6f);
    at(1750);
    for (int frame = 0; frame < 99; ++frame)
        application.UpdateFrameRate();
    EXPECT_FLOAT_EQ(application.frameRate, 1.6f); // not a second yet
    at(2500);
    application.UpdateFrameRate(); // the frame that closes the window is counted in it
    EXPECT_FLOAT_EQ(application.frameRate, 80.0f);
    EXPECT_EQ(CApplication::framesCounted, 0u);
    FakePlatformClearCalls();
    application.Present();
    EXPECT_EQ(PlatformCalls({"TextOutA"}).back(), "TextOutA(0, 0, FPS: 080)");
    at(3500); // exactly one second later: not more than one second
    application.UpdateFrameRate();
    EXPECT_FLOAT_EQ(application.frameRate, 80.0f);
    EXPECT_EQ(CApplication::framesCounted, 1u);
}

TEST_F(ApplicationTest, OverlayShowsTheDriverNameAndTheTruncatedRate) {
    CApplication application;
    ASSERT_TRUE(application.Create(deviceContext, 800, 600, 16));
    struct Case {
        float       rate;
        const char* text;
    } cases[] = {
        {80.0f, "FPS: 080"}, {59.9f, "FPS: 059"}, {1200.0f, "FPS: 1200"}, {0.1f, "FPS: 000"}};
    // The driver's name is drawn into its bitmap once; each new rate is drawn again.
    bool first = true;
    for (const Case& c : cases) {
        application.frameRate = c.rate;
        FakePlatformClearCalls();
        application.Present();
        Texts text = PlatformCalls({"SetTextColor", "TextOutA"});
        Texts expected = {"SetTextColor(65535)"};
        if (first)
            expected.push_back(std::string("TextOutA(0, 0, ") + GetCurrentGLDriverName() + ")");
        expected.push_back("SetTextColor(16776960)");
        expected.push_back(std::string("TextOutA(0, 0, ") + c.text + ")");
        EXPECT_EQ(text, expected) << c.rate;
        first = false;
    }
    FakePlatformClearCalls();
    application.Present(); // the same rate again: both lines stand as drawn
    EXPECT_EQ(PlatformCalls({"TextOutA"}), Texts{});
}

TEST_F(ApplicationTest, OneFrameInOrder) {
    CApplication application;
    ASSERT_TRUE(application.Create(deviceContext, 800, 600, 16));
    fakegl::ClearCalls();
    application.Render();
    Texts render = fakegl::Texts();
    ASSERT_EQ(render.size(), 12u);
    EXPECT_EQ(render[0], "glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT)");
    EXPECT_EQ(render[1], "glPushMatrix()");
    EXPECT_EQ(render[4].compare(0, 10, "glFrustum("), 0);
    EXPECT_EQ(render[8], "glTranslatef(-0, -0, -10)");

    fakegl::ClearCalls();
    application.Present();
    Texts present = fakegl::Texts();
    Texts head(present.begin(), present.begin() + 7);
    EXPECT_EQ(head, (Texts{"glMatrixMode(GL_PROJECTION)", "glLoadIdentity()",
                           "glOrtho(0, 800, 600, 0, -1, 1)", "glMatrixMode(GL_MODELVIEW)",
                           "glLoadIdentity()", "glEnable(GL_BLEND)",
                           "glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA)"}));
    Texts vertices = fakegl::Texts("glVertex2f");
    ASSERT_EQ(vertices.size(), 8u); // two quads: the driver name at (0, 0), the rate at (0, 16)
    EXPECT_EQ(vertices[0], "glVertex2f(0, 0)");
    EXPECT_EQ(vertices[4], "glVertex2f(0, 16)");
    Texts tail(present.end() - 3, present.end());
    EXPECT_EQ(tail, (Texts{"glDisable(GL_BLEND)", "glPopMatrix()", "glFinish()"}));
    EXPECT_EQ(FakeSwapCount(), 1);
    EXPECT_EQ(fakegl::Count("glReadPixels"), 0);

    std::vector<uint8_t> pixels(800 * 600 * 4);
    application.capturePixels = pixels.data();
    fakegl::ClearCalls();
    application.Present(); // read back after the overlay, before the swap
    present = fakegl::Texts();
    ASSERT_GE(present.size(), 3u);
    EXPECT_EQ(present[present.size() - 3],
              "glReadPixels(0, 0, 800, 600, GL_RGBA, GL_UNSIGNED_BYTE, ptr)");
    EXPECT_EQ(present[present.size() - 4], "glDisable(GL_BLEND)");
}

// A scene drawn into the multisampled framebuffer is resolved into the back buffer before the
// overlay (which stays crisp) and before the picture is read back, with or without the overlay.
TEST_F(ApplicationTest, AMultisampledSceneIsResolvedBeforeTheOverlayAndTheReadBack) {
    struct Case {
        bool  captureOverlay;
        Texts order; // of the blit, the overlay's projection and the read-back
    } cases[] = {{false, {"glBlitFramebufferEXT", "glReadPixels", "glOrtho"}},
                 {true, {"glBlitFramebufferEXT", "glOrtho", "glReadPixels"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captureOverlay ? "picture with overlay" : "picture without overlay");
        fakegl::SetString(GL_EXTENSIONS, "GL_ARB_framebuffer_object");
        fakegl::SetInteger(GL_MAX_SAMPLES_EXT, 4);
        CApplication application;
        ASSERT_TRUE(application.Create(deviceContext, 800, 600, 16));
        std::vector<uint8_t> pixels(800 * 600 * 4);
        application.capturePixels = pixels.data();
        application.captureOverlay = c.captureOverlay;
        application.rasterizer->sceneSamples = 4;
        fakegl::ClearCalls();
        application.Render();
        EXPECT_TRUE(application.rasterizer->sceneMultisampled);
        EXPECT_EQ(fakegl::Count("glBlitFramebufferEXT"), 0);
        int swaps = FakeSwapCount();
        application.Present();
        Texts order;
        for (const fakegl::Call& call : fakegl::Calls())
            for (const char* name : {"glBlitFramebufferEXT", "glReadPixels", "glOrtho"})
                if (std::string(call.Name()) == name)
                    order.push_back(name);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(FakeSwapCount(), swaps + 1);
    }
}

// Reads back a grey picture, black under a slanted edge and white above it; the read after the
// overlay (the second) has a yellow block of text over the edge.
vorn::PFN_glReadPixels recordReadPixels;
int                    readsDone = 0;

bool InText(int x, int y) {
    return x >= 300 && x < 340 && y >= 240 && y < 265;
}

void APIENTRY ReadEdgeUnderText(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                                GLenum type, void* pixels) {
    recordReadPixels(x, y, width, height, format, type, pixels);
    uint8_t* p = static_cast<uint8_t*>(pixels);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column, p += 4) {
            uint8_t v = 2 * row > column + 200 ? 255 : 0;
            bool    text = readsDone == 1 && InText(column, row);
            p[0] = text ? 255 : v, p[1] = text ? 255 : v, p[2] = text ? 0 : v, p[3] = 255;
        }
    ++readsDone;
}

// A smoothed picture is the scene read before the overlay and filtered: the slanted edge gets
// greys between black and white. When it carries the overlay, the frame is read again after it
// and the pixels the text changed are taken from that read as they are, so the text stays crisp;
// the frame's bracket stays balanced and the window is swapped once.
TEST_F(ApplicationTest, ASmoothedPictureFiltersTheSceneAndKeepsTheTextCrisp) {
    struct Case {
        bool  captureOverlay;
        Texts order; // of the read-backs and the overlay's projection
    } cases[] = {{false, {"glReadPixels", "glOrtho"}},
                 {true, {"glReadPixels", "glOrtho", "glReadPixels"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captureOverlay ? "picture with overlay" : "picture without overlay");
        CApplication application;
        ASSERT_TRUE(application.Create(deviceContext, 800, 600, 16));
        std::vector<uint8_t> pixels(800 * 600 * 4);
        application.capturePixels = pixels.data();
        application.captureOverlay = c.captureOverlay;
        application.smoothPicture = true;
        application.Render();
        fakegl::ClearCalls();
        recordReadPixels = vorn::glReadPixels;
        vorn::glReadPixels = &ReadEdgeUnderText;
        readsDone = 0;
        int swaps = FakeSwapCount();
        application.Present();
        vorn::glReadPixels = recordReadPixels;

        Texts order;
        for (const fakegl::Call& call : fakegl::Calls())
            for (const char* name : {"glReadPixels", "glOrtho"})
                if (std::string(call.Name()) == name)
                    order.push_back(name);
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(fakegl::Count("glPushMatrix") + 1, fakegl::Count("glPopMatrix"));
        EXPECT_EQ(FakeSwapCount(), swaps + 1);
        int greys = 0, textKept = 0, textPixels = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const uint8_t* p = &pixels[(y * 800 + x) * 4];
                bool           text = c.captureOverlay && InText(x, y);
                textPixels += text;
                textKept += text && p[0] == 255 && p[1] == 255 && p[2] == 0;
                greys += !text && p[0] > 0 && p[0] < 255 && p[1] == p[0] && p[2] == p[0];
            }
        EXPECT_GT(greys, 400) << "the edge is not smoothed";
        EXPECT_EQ(textKept, textPixels) << "the text is smoothed too";
    }
}

TEST_F(ApplicationTest, TeardownInOrderWithNoOpenGLCallAfterTheUnload) {
    CApplication* application = new CApplication();
    ASSERT_TRUE(application->Create(deviceContext, 800, 600, 16));
    CTexture* texture = new CTexture(); // one texture in the registry
    ASSERT_TRUE(texture->SetName("WOOD"));
    CKernel::textureList = texture;
    uint32_t registryTexture = texture->textureId;
    uint32_t fontTexture = application->font->textureId;
    GuardEverySlot();
    lateCalls.clear();
    fakegl::ClearCalls();
    FakePlatformClearCalls();

    application->Release();
    Texts gl = fakegl::Texts();
    Texts expected = {"glDeleteTextures(1, ptr)", "glDeleteTextures(1, ptr)",
                      "wglMakeCurrent(null, null)", "wglDeleteContext(ptr)"};
    EXPECT_EQ(gl, expected);
    EXPECT_EQ(CKernel::textureList, nullptr);
    EXPECT_NE(registryTexture, fontTexture);
    Texts platform =
        PlatformCalls({"DeleteDC", "DeleteObject", "ChangeDisplaySettingsA", "FreeLibrary"});
    ASSERT_FALSE(platform.empty());
    EXPECT_EQ(platform.back(), "FreeLibrary"); // the driver goes last
    EXPECT_EQ(platform[platform.size() - 2].compare(0, 22, "ChangeDisplaySettingsA"), 0);
    EXPECT_EQ(PlatformModuleLoadCount("OPENGL32.DLL"), 0);

    fakegl::ClearCalls();
    FakePlatformClearCalls();
    application->Release(); // the explicit call, then the destructors: nothing is left to free
    delete application;
    EXPECT_TRUE(fakegl::Calls().empty());
    EXPECT_TRUE(PlatformCalls({"FreeLibrary", "Delete"}).empty());
    EXPECT_TRUE(lateCalls.empty()) << lateCalls.front();
}

} // namespace
