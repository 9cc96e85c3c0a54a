// The viewer's playback, lighting, info, screenshot and camera keys and the wheel, through the fake
// platform: each key is posted to the window as WM_KEYDOWN and routed by the viewer's message
// loop, then the application's state, its OpenGL calls or its files are checked.
#include "app/AppFixture.h"

#include "anim/KeyFrame.h"
#include "render/Camera.h"
#include "render/Rasterizer.h"
#include "scene/Mesh.h"
#include "scene/MeshFrame.h"
#include "viewer/ViewerApplication.h"
#include "viewer/ViewerEntry.h"
#include "viewer/ViewerKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

class PlaybackKeysTest : public SampleAppFixture {
protected:
    void SetUp() override {
        SampleAppFixture::SetUp();
        ASSERT_TRUE(frame.Create("test", nullptr, 800, 600));
    }
    void TearDown() override {
        viewer.Release();
        frame.Release();
        AppFixture::TearDown();
    }

    // Creates the viewer with the arguments after the program name (the sample by default).
    void Start(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), "vorn-demo");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(&argument[0]);
        std::string error;
        ASSERT_EQ(ParseViewerArguments(static_cast<int>(argv.size()), argv.data(), &viewer.options,
                                       &error),
                  ViewerArgumentsRun)
            << error;
        ASSERT_TRUE(viewer.Create(frame.GetDeviceContext(), 800, 600, 16)) << viewer.failure;
        DrawFrame(); // the first frame, as the loop draws it
    }
    // Posts one message to the window, then a quit message, and runs the viewer's loop: the
    // message goes to the application's handler, and the loop ends before drawing anything.
    void Post(UINT message, WPARAM wParam) {
        PostMessageA(mainWindow, message, wParam, 0);
        PostQuitMessage(0);
        int32_t frames = 0;
        RunViewerLoop(viewer, viewer.options, false, &frames);
        EXPECT_EQ(frames, 0);
    }
    void Press(int key) { Post(WM_KEYDOWN, static_cast<WPARAM>(key)); }
    // One frame, the clock moved on by step milliseconds first.
    void DrawFrame(int64_t step = 20) {
        now += step;
        FakeSetPerformanceCounter(now);
        viewer.Update();
        viewer.Render();
        viewer.Present();
    }
    float Frame() const { return viewer.animation->currentFrame; }
    int   Turned() const {
          int turned = 0;
          for (int32_t i = 0; i < viewer.scene->meshCount; ++i)
            turned += viewer.scene->meshes[i].turnNormals ? 1 : 0;
        return turned;
    }

    FrameWnd           frame;
    CViewerApplication viewer;
    int64_t            now = 10000;
};

TEST_F(PlaybackKeysTest, SpacePausesAndResumesAndThePausedViewerWaits) {
    Start();
    EXPECT_TRUE(viewer.NeedsFrame());
    Press(VK_SPACE);
    EXPECT_TRUE(viewer.Paused());
    EXPECT_TRUE(viewer.NeedsFrame()); // the key's own change is drawn once
    DrawFrame();
    float held = Frame();
    DrawFrame(50);
    EXPECT_EQ(Frame(), held);
    EXPECT_FALSE(viewer.NeedsFrame());

    // A drag that moves the cursor wants frames; a button held still does not.
    FakeSetKeyState(VK_LBUTTON, static_cast<SHORT>(0x8000));
    FakeSetCursorPos(viewer.lastCursorX + 5, viewer.lastCursorY);
    EXPECT_TRUE(viewer.NeedsFrame());
    DrawFrame();
    EXPECT_FALSE(viewer.NeedsFrame());
    FakeSetKeyState(VK_LBUTTON, 0);

    Press(VK_SPACE);
    EXPECT_FALSE(viewer.Paused());
    DrawFrame(50);
    EXPECT_NEAR(Frame(), held + 1.5f, 1e-3); // 50 ms at 30 frames a second, no jump
    EXPECT_TRUE(viewer.NeedsFrame());
}

// Steps land on whole frames, pause a playing clock and wrap round at either end.
TEST_F(PlaybackKeysTest, ArrowsStepHomeAndEndJump) {
    Start();
    const float last = static_cast<float>(viewer.animation->frameCount - 1);
    DrawFrame(100);
    ASSERT_GT(Frame(), 0.0f);
    float playing = Frame();
    Press(VK_RIGHT);
    EXPECT_TRUE(viewer.Paused());
    EXPECT_EQ(Frame(), std::floor(playing) + 1.0f);
    struct Step {
        int   key;
        float frame;
    };
    const Step steps[] = {{VK_HOME, 0.0f}, {VK_RIGHT, 1.0f}, {VK_LEFT, 0.0f}, {VK_LEFT, last},
                          {VK_HOME, 0.0f}, {VK_END, last},   {VK_RIGHT, 0.0f}};
    for (const Step& step : steps) {
        Press(step.key);
        DrawFrame(40);
        EXPECT_EQ(Frame(), step.frame) << "key " << step.key;
    }
    EXPECT_TRUE(viewer.Paused());

    Press(VK_SPACE); // playing again: Home plays on from the first frame, End pauses at the last
    Press(VK_HOME);
    DrawFrame(100);
    EXPECT_NEAR(Frame(), 3.0f, 1e-3);
    Press(VK_END);
    DrawFrame(100);
    EXPECT_TRUE(viewer.Paused());
    EXPECT_EQ(Frame(), last);
}

// The sample opens unlit and draws exactly as before; L lights the scene (and only the scene:
// the overlay comes after lighting is off) and turns its normals; L again puts them back.
TEST_F(PlaybackKeysTest, LTogglesTheHeadlight) {
    Start();
    std::vector<MeshVertex> loaded(viewer.scene->meshes[0].vertices,
                                   viewer.scene->meshes[0].vertices +
                                       viewer.scene->meshes[0].vertexCount);
    EXPECT_FALSE(viewer.Lit());
    fakegl::ClearCalls();
    DrawFrame();
    EXPECT_EQ(fakegl::Count("glLightfv"), 0);

    Press('L');
    EXPECT_TRUE(viewer.Lit());
    fakegl::ClearCalls();
    DrawFrame();
    EXPECT_EQ(Turned(), viewer.scene->meshCount);
    std::vector<std::string> texts = fakegl::Texts();
    auto                     at = [&](const std::string& call) {
        return std::find(texts.begin(), texts.end(), call) - texts.begin();
    };
    auto firstDraw =
        std::find_if(texts.begin(), texts.end(),
                     [](const std::string& t) { return t.rfind("glDrawElements", 0) == 0; }) -
        texts.begin();
    EXPECT_LT(at("glEnable(GL_LIGHTING)"), firstDraw);
    EXPECT_LT(at("glDisable(GL_LIGHTING)"), at("glBegin(GL_QUADS)")); // before the overlay text
    EXPECT_LT(at("glDisable(GL_LIGHTING)"), static_cast<long>(texts.size()));
    EXPECT_EQ(at("glEnable(GL_COLOR_MATERIAL)"), static_cast<long>(texts.size()));

    Press('L');
    DrawFrame();
    EXPECT_FALSE(viewer.Lit());
    EXPECT_EQ(Turned(), 0);
    EXPECT_EQ(std::memcmp(loaded.data(), viewer.scene->meshes[0].vertices,
                          loaded.size() * sizeof(MeshVertex)),
              0);
}

TEST_F(PlaybackKeysTest, LitOptionLightsAMesScene) {
    Start({"--lit"});
    EXPECT_TRUE(viewer.Lit());
    EXPECT_EQ(Turned(), viewer.scene->meshCount);
}

// I adds a third line of text to the overlay (the font draws each line as one run of quads).
TEST_F(PlaybackKeysTest, ITogglesTheInfoLine) {
    Start();
    fakegl::ClearCalls();
    DrawFrame();
    int lines = fakegl::Count("glBegin");
    Press('I');
    EXPECT_TRUE(viewer.ShowsInfo());
    fakegl::ClearCalls();
    DrawFrame();
    EXPECT_EQ(fakegl::Count("glBegin"), lines + 1);
    Press('I');
    fakegl::ClearCalls();
    DrawFrame();
    EXPECT_EQ(fakegl::Count("glBegin"), lines);

    // The frame shown counts from 1: frame 0 of the animation is "frame 1".
    Press('I');
    for (int key : {VK_HOME, VK_RIGHT, VK_RIGHT}) {
        Press(key);
        DrawFrame();
    }
    ASSERT_EQ(viewer.overlay.Lines().size(), 3u);
    EXPECT_EQ(viewer.overlay.Lines()[2].text,
              "2.MES  frame 3 / " + std::to_string(viewer.animation->frameCount));
}

// H lists every row of the key table on the screen, under the frame rate; T hides the overlay's
// text and shows it again.
TEST_F(PlaybackKeysTest, HListsTheKeysAndTHidesTheOverlay) {
    Start();
    Press('H');
    DrawFrame();
    const std::vector<OverlayLine>& lines = viewer.overlay.Lines();
    ASSERT_EQ(lines.size(), 2 + viewerKeyCount);
    EXPECT_EQ(lines[2].text, "Page Down / N\tnext file");
    EXPECT_EQ(lines.back().text, "Escape\tclose");
    Press('T');
    fakegl::ClearCalls();
    DrawFrame();
    EXPECT_TRUE(viewer.overlay.Lines().empty());
    EXPECT_EQ(fakegl::Count("glBegin"), 0) << "the scene draws with arrays; no text quad is left";
    Press('T');
    Press('H');
    DrawFrame();
    EXPECT_EQ(viewer.overlay.Lines().size(), 2u);
}

// S writes the next free number (an existing picture is kept), prints the path, and leaves no
// partial file behind.
TEST_F(PlaybackKeysTest, SWritesNumberedScreenshots) {
    Start();
    viewer.SetSnapshotFolder(sample.File("shots"));
    std::filesystem::create_directory(sample.File("shots"));
    std::ofstream(sample.File("shots/vorn-0001.png")) << "kept";
    for (const char* expected : {"vorn-0002.png", "vorn-0003.png"}) {
        Press('S');
        EXPECT_TRUE(viewer.NeedsFrame());
        testing::internal::CaptureStdout();
        DrawFrame();
        std::string printed = testing::internal::GetCapturedStdout();
        std::string path = sample.File(std::string("shots/") + expected);
        EXPECT_EQ(printed, std::filesystem::absolute(path).string() + "\n");
        std::ifstream file(path, std::ios::binary);
        std::string   head(8, '\0');
        file.read(&head[0], 8);
        EXPECT_EQ(head, "\x89PNG\r\n\x1a\n") << expected;
    }
    std::ifstream kept(sample.File("shots/vorn-0001.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sample.File("shots")))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 3);
    testing::internal::CaptureStdout();
    DrawFrame(); // no key, no picture
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A notch forward brings the camera a tenth nearer; notches back undo it.
TEST_F(PlaybackKeysTest, TheWheelZooms) {
    Start();
    float start = viewer.camera->distance;
    Post(WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16);
    EXPECT_NEAR(viewer.camera->distance, start * 0.9f, 1e-4);
    EXPECT_TRUE(viewer.NeedsFrame());
    Post(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-240)) << 16);
    EXPECT_NEAR(viewer.camera->distance, start / 0.9f, 1e-4);
    EXPECT_GE(viewer.rasterizer->farPlane, 5000.0);
}

// F frames the scene from the direction the camera looks in now; R puts the camera back where the
// view started, at the angles of the view chosen.
TEST_F(PlaybackKeysTest, FFramesFromTheCurrentDirectionAndRPutsTheCameraBack) {
    Start();
    struct Pose {
        float rotationX, rotationY, distance, panX, panY;
    } start{viewer.camera->rotationX, viewer.camera->rotationY, viewer.camera->distance,
            viewer.camera->panX, viewer.camera->panY};
    viewer.camera->rotationY = 40.0f;
    viewer.camera->distance = 123.0f;
    viewer.camera->panX = 3.0f;
    Press('F');
    EXPECT_EQ(viewer.camera->rotationY, 40.0f);
    EXPECT_GT(viewer.camera->distance, 0.0f);
    EXPECT_LT(viewer.camera->distance, 123.0f); // the arm is nearer than that when framed
    EXPECT_TRUE(viewer.NeedsFrame());

    Press('R');
    EXPECT_EQ(viewer.camera->rotationX, start.rotationX);
    EXPECT_EQ(viewer.camera->rotationY, start.rotationY);
    EXPECT_EQ(viewer.camera->distance, start.distance);
    EXPECT_EQ(viewer.camera->panX, start.panX);
    EXPECT_EQ(viewer.camera->panY, start.panY);

    struct Case {
        ViewerView view;
        float      aboutX, aboutY;
    } cases[] = {{ViewerViewFront, 0.0f, 0.0f},
                 {ViewerViewTop, 90.0f, 0.0f},
                 {ViewerViewSide, 0.0f, -90.0f},
                 {ViewerViewIso, 35.264f, -45.0f}};
    for (const Case& c : cases) {
        viewer.options.view = c.view;
        Press('R');
        EXPECT_NEAR(viewer.camera->rotationX, c.aboutX, 1e-3) << c.view;
        EXPECT_NEAR(viewer.camera->rotationY, c.aboutY, 1e-3) << c.view;
    }
}

} // namespace
