// The application shell for real: Mesa through SDL's offscreen video driver, no X server. One
// frame read back pixel by pixel, the camera's matrix as OpenGL holds it, a scene smoothed through
// the multisampled framebuffer under an unchanged overlay, and vorn-demo itself on
// a copy of the sample: its screenshots, the animation playing, a missing file, and the sample
// passing validate. Every test fails (never skips) when no display or context can be had.
#include "app/Application.h"
#include "app/FrameWnd.h"
#include "gl/EntryPoints.h"
#include "render/Camera.h"
#include "render/Rasterizer.h"

#include "anim/KnxBuilder.h"
#include "scene/MesBuilder.h"
#include "support/Picture.h"
#include "support/Process.h"
#include "support/SampleFolderCopy.h"
#include "support/TempFile.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

namespace {

class AppMesaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseOffscreenVideo(); }

    void SetUp() override {
        ASSERT_TRUE(frame.Create("Vorn Test", nullptr, 800, 600))
            << "no window: SDL's offscreen video driver could not start";
        ASSERT_TRUE(application.Create(frame.GetDeviceContext(), 800, 600, 16))
            << application.failure;
    }
    void TearDown() override {
        application.Release();
        frame.Release();
    }

    // Pixel (x, y) counted from the top-left corner of a frame read back bottom row first.
    Pixel At(const std::vector<uint8_t>& pixels, int x, int y) const {
        const uint8_t* p = &pixels[(static_cast<size_t>(599 - y) * 800 + x) * 4];
        return Pixel{p[0], p[1], p[2]};
    }

    FrameWnd     frame;
    CApplication application;
};

TEST_F(AppMesaTest, OneFrameShowsTheGreyBackgroundAndTheTwoOverlayLines) {
    std::vector<uint8_t> pixels(800 * 600 * 4);
    application.capturePixels = pixels.data();
    application.Update();
    application.Render();
    application.Present();

    int cyan = 0, yellow = 0;
    int strays = 0; // pixels off the background where no text belongs, or in the wrong colour
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            Pixel p = At(pixels, x, y);
            if (p.red == 51 && p.green == 51 && p.blue == 51)
                continue;
            // Glyphs add onto the grey: cyan keeps red at 51, yellow keeps blue at 51.
            bool isCyan = p.red == 51 && p.green > 51 && p.blue > 51;
            bool isYellow = p.blue == 51 && p.red > 51 && p.green > 51;
            if (y < 16 && x < 400 && isCyan)
                ++cyan;
            else if (y >= 16 && y < 32 && x < 400 && isYellow)
                ++yellow;
            else if (++strays <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << p.red << ", " << p.green
                              << ", " << p.blue;
        }
    }
    EXPECT_EQ(strays, 0);
    EXPECT_GT(cyan, 100) << "the driver name is missing";
    EXPECT_GT(yellow, 40) << "the frame rate is missing";
}

TEST_F(AppMesaTest, TheCameraLoadsItsTransformAsTheModelViewMatrix) {
    GLfloat matrix[16];
    application.Render(); // distance 10: a pure translation by (0, 0, -10)
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    for (int i = 0; i < 16; ++i) {
        float identity = i % 5 == 0 ? 1.0f : 0.0f;
        EXPECT_NEAR(matrix[i], i == 14 ? -10.0f : identity, 1e-6) << i;
    }
    application.camera->rotationX = 90.0f; // the scene's y axis becomes the eye's z axis
    application.camera->Apply();
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    EXPECT_NEAR(matrix[4], 0.0f, 1e-6);
    EXPECT_NEAR(matrix[5], 0.0f, 1e-6);
    EXPECT_NEAR(matrix[6], 1.0f, 1e-6);
    application.rasterizer->EndScene();
}

// An application whose scene is one white triangle with long slanted edges, in the view's own
// coordinates, below the overlay's lines.
class TriangleApplication : public CApplication {
public:
    void Render() override {
        CApplication::Render();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CULL_FACE);
        glBegin(GL_TRIANGLES);
        glVertex2f(-0.5f, -0.8f);
        glVertex2f(0.8f, -0.5f);
        glVertex2f(-0.6f, 0.6f);
        glEnd();
        glEnable(GL_CULL_FACE);
        glEnable(GL_TEXTURE_2D);
    }
};

// The frame read back (bottom row first) at a view size, the scene drawn with samples per pixel.
std::vector<uint8_t> Frame(TriangleApplication* application, int32_t samples, int width,
                           int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    application->Resize(width, height);
    application->rasterizer->sceneSamples = samples;
    application->capturePixels = pixels.data();
    application->Render();
    application->Present();
    application->capturePixels = nullptr;
    return pixels;
}

// Greys strictly between the background's and the triangle's white: its edges, smoothed.
int EdgeGreys(const std::vector<uint8_t>& pixels) {
    int count = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        count += pixels[i] == pixels[i + 1] && pixels[i] == pixels[i + 2] && pixels[i] > 51 &&
                 pixels[i] < 255;
    return count;
}

// Mesa here draws through the multisampled framebuffer: the triangle's edges get greys between
// the two colours, also after a resize, where the plain frame has none; the overlay, drawn after
// the resolve, keeps every pixel of the plain frame's.
TEST(SmoothSceneMesaTest, AMultisampledSceneHasSmoothEdgesUnderTheSameOverlay) {
    UseOffscreenVideo();
    FrameWnd frame;
    ASSERT_TRUE(frame.Create("Vorn Test", nullptr, 800, 600))
        << "no window: SDL's offscreen video driver could not start";
    TriangleApplication application;
    ASSERT_TRUE(application.Create(frame.GetDeviceContext(), 800, 600, 16)) << application.failure;
    std::vector<uint8_t> plain = Frame(&application, 0, 800, 600);
    EXPECT_FALSE(application.rasterizer->sceneMultisampled);
    EXPECT_EQ(EdgeGreys(plain), 0);
    std::vector<uint8_t> smooth = Frame(&application, 4, 800, 600);
    EXPECT_TRUE(application.rasterizer->sceneMultisampled) << "no multisampled framebuffer";
    EXPECT_GT(EdgeGreys(smooth), 500);
    const size_t overlayStart = static_cast<size_t>(600 - 32) * 800 * 4; // its 32 top rows
    EXPECT_TRUE(
        std::equal(plain.begin() + overlayStart, plain.end(), smooth.begin() + overlayStart));
    EXPECT_GT(std::count(plain.begin() + overlayStart, plain.end(), 51), 0);

    std::vector<uint8_t> resized = Frame(&application, 4, 640, 480);
    EXPECT_TRUE(application.rasterizer->sceneMultisampled);
    EXPECT_GT(EdgeGreys(resized), 400);
    application.Release();
    frame.Release();
}

// vorn-demo in the folder, two frames with the animation held at the time, the last saved.
ProcessResult Shoot(const SampleFolderCopy& sample, const char* seconds, const TempFile& png) {
    return RunProcess(
        {VORN_DEMO_PATH, "--frames", "2", "--at", seconds, "--screenshot", png.Path()},
        {"SDL_VIDEODRIVER=offscreen"}, sample.path);
}

// The scene stands in the middle of the frame, textured (many colours there, not one flat one),
// under an intact overlay in the first rows of the file (the rows were flipped on saving), and
// it moves between 0 s and 1.5 s.
TEST(DemoProgramTest, TheSampleIsDrawnTexturedUnderTheOverlayAndItsAnimationPlays) {
    SampleFolderCopy sample;
    TempFile         pngA(".png"), pngB(".png");
    for (const auto& [seconds, png] : {std::pair<const char*, const TempFile*>{"0", &pngA},
                                       std::pair<const char*, const TempFile*>{"1.5", &pngB}}) {
        ProcessResult run = Shoot(sample, seconds, *png);
        ASSERT_EQ(run.status, 0) << "--at " << seconds << ": " << run.err;
        EXPECT_EQ(run.err, "") << seconds;
    }
    Picture a(pngA.Path()), b(pngB.Path());
    for (const Picture* image : {&a, &b}) {
        ASSERT_NE(image->pixels, nullptr) << "not a PNG file";
        ASSERT_EQ(image->width, 800);
        ASSERT_EQ(image->height, 600);
        EXPECT_TRUE(image->IsBackground(799, 599));

        int                     scene = 0;
        std::set<std::uint32_t> colours;
        for (int y = 150; y < 550; ++y) {
            for (int x = 200; x < 600; ++x) {
                if (image->IsBackground(x, y))
                    continue;
                ++scene;
                Pixel p = image->At(x, y);
                colours.insert(static_cast<uint32_t>(p.red << 16 | p.green << 8 | p.blue));
            }
        }
        EXPECT_GT(scene, 20000) << "the scene is missing from the middle of the frame";
        EXPECT_GT(colours.size(), 200u) << "the scene is not textured";

        int cyan = 0, yellow = 0, strays = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 400; ++x) {
                if (image->IsBackground(x, y))
                    continue;
                Pixel p = image->At(x, y);
                if (y < 16 && p.red == 51 && p.green > 51 && p.blue > 51)
                    ++cyan;
                else if (y >= 16 && p.blue == 51 && p.red > 51 && p.green > 51)
                    ++yellow;
                else
                    ++strays;
            }
        }
        EXPECT_GT(cyan, 100) << "the driver name is missing";
        EXPECT_GT(yellow, 40) << "the frame rate is missing";
        EXPECT_EQ(strays, 0) << "something else lies on the overlay";
    }

    int moved = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            Pixel p = a.At(x, y), q = b.At(x, y);
            moved += p.red != q.red || p.green != q.green || p.blue != q.blue;
        }
    EXPECT_GT(moved, 2000) << "the frames at 0 s and 1.5 s are alike: the animation does not play";
}

TEST(DemoProgramTest, ValidatePassesOnTheSample) {
    SampleFolderCopy         sample;
    std::vector<std::string> args = {VORN_TOOL_PATH, "validate", "--scene", "2.MES"};
    for (const auto& entry : std::filesystem::directory_iterator(sample.path))
        args.push_back(entry.path().filename().string());
    ASSERT_GT(args.size(), 6u); // the scene, the animation and textures
    ProcessResult run = RunProcess(args, {}, sample.path);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// vorn-demo on the scene and animation given, run in folder, held at 0 s; the PNG's bytes.
std::vector<uint8_t> ShootFiles(const std::string& folder, const std::string& scene,
                                const std::string& animation, ProcessResult* run) {
    TempFile png(".png");
    *run = RunProcess({VORN_DEMO_PATH, "--frames", "2", "--at", "0", "--screenshot", png.Path(),
                       scene, animation},
                      {"SDL_VIDEODRIVER=offscreen"}, folder);
    Picture image(png.Path());
    if (!image.pixels)
        return {};
    return std::vector<uint8_t>(image.pixels, image.pixels + 800 * 600 * 3);
}

// The textures are read beside the scene: named by path from another folder, and with every
// file name in lower case (as content made on Windows may come), the sample looks the same.
TEST(DemoProgramTest, TheSampleLooksTheSameByPathAndWithLowerCaseFileNames) {
    SampleFolderCopy     sample, lower;
    ProcessResult        run;
    std::vector<uint8_t> inFolder = ShootFiles(sample.path, "2.MES", "2.KNX", &run);
    ASSERT_EQ(inFolder.size(), 800u * 600 * 3) << run.err;
    EXPECT_EQ(run.err, "");

    std::string          folder = std::filesystem::path(sample.path).filename().string();
    std::string          parent = std::filesystem::path(sample.path).parent_path().string();
    std::vector<uint8_t> byPath = ShootFiles(parent, folder + "/2.MES", folder + "/2.KNX", &run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(byPath == inFolder) << "named by path from " << parent;

    for (const auto& entry : std::filesystem::directory_iterator(lower.path)) {
        std::string name = entry.path().filename().string();
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::filesystem::rename(entry.path(), lower.File(name));
    }
    ASSERT_TRUE(std::filesystem::exists(lower.File("steel.tga")));
    std::vector<uint8_t> lowerCase = ShootFiles(lower.path, "2.mes", "2.knx", &run);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(lowerCase == inFolder) << "with lower-case file names";
}

// A texture that is gone is one warning line naming it and where it was looked for; the scene
// still shows.
TEST(DemoProgramTest, AMissingTextureIsOneWarningAndTheSceneStillShows) {
    SampleFolderCopy sample;
    ASSERT_EQ(std::remove(sample.File("STEEL.TGA").c_str()), 0);
    std::string          folder = std::filesystem::path(sample.path).filename().string();
    ProcessResult        run;
    std::vector<uint8_t> pixels =
        ShootFiles(std::filesystem::path(sample.path).parent_path().string(), folder + "/2.MES",
                   folder + "/2.KNX", &run);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "vorn-demo: warning: texture \"STEEL\" (looked in " + folder +
                           " and the working folder): not found\n");
    size_t scene = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        scene += !(pixels[i] == 51 && pixels[i + 1] == 51 && pixels[i + 2] == 51);
    EXPECT_GT(scene, 20000u) << "the scene is missing";
}

// Offscreen drawing only without any display (no other driver is probed, so stderr stays empty),
// when asked for, or for a run of a set number of frames that writes a picture (no window is
// shown, so no display is needed); a display that is set but cannot be opened is named otherwise,
// with exit code 1.
TEST(DemoProgramTest, OffscreenWithoutADisplayAndOneLineForADisplayThatCannotBeOpened) {
    SampleFolderCopy sample;
    struct Case {
        std::vector<std::string> env;
        bool                     picture; // --screenshot too
        int                      status;
        std::string              err;
    } cases[] = {
        {{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, false, 0, ""},
        {{"DISPLAY=:99999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="},
         false,
         1,
         "vorn-demo: the display :99999 cannot be opened\n"},
        {{"DISPLAY=:99999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"}, false, 0, ""},
        {{"DISPLAY=:99999", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}, true, 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {VORN_DEMO_PATH, "--frames", "2"};
        if (c.picture)
            args.insert(args.end(), {"--screenshot", "shot.png"});
        ProcessResult run = RunProcess(args, c.env, sample.path, 60.0);
        EXPECT_EQ(run.status, c.status) << c.env[0] << " " << c.env[2] << "\n" << run.err;
        EXPECT_EQ(run.err, c.err) << c.env[0] << " " << c.env[2];
    }
    EXPECT_TRUE(std::filesystem::exists(sample.path + "/shot.png"));
}

TEST(DemoProgramTest, AMissingFileIsNamedAndEndsWithOne) {
    SampleFolderCopy sample;
    ASSERT_EQ(std::remove(sample.File("2.KNX").c_str()), 0);
    TempFile      png(".png");
    ProcessResult run = Shoot(sample, "0", png);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vorn-demo: 2.KNX could not be opened: No such file or directory\n");
}

// A square of side size at z = size / 2 facing the viewer, and the back of the cube behind it
// facing away, in one orange untextured material; one node, one still frame.
struct CubeFiles {
    explicit CubeFiles(float size) : scene(Build(size), ".MES"), animation(BuildStill(), ".KNX") {}

    static std::vector<uint8_t> Build(float size) {
        float    h = size / 2;
        MesScene cube;
        cube.materials = {{"orange", ""}};
        float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
        std::copy(orange, orange + 4, cube.materials[0].diffuse);
        cube.nodes = {{"root", -1}};
        MesMesh mesh;
        mesh.name = "cube";
        float corners[4][2] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}}; // clockwise seen from +z
        for (float z : {h, -h})
            for (auto& c : corners) {
                mesh.vertices.push_back(MeshVertex{0, 0, 0, 0, 1, c[0], c[1], z});
                mesh.vertexNodes.push_back(0);
            }
        mesh.groups = {{"orange", {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}}}};
        cube.meshes = {mesh};
        return BuildMes(cube).bytes;
    }
    static std::vector<uint8_t> BuildStill() {
        return BuildKnx({{"root", -1, {PoseKey{{0, 0, 0}, {0, 0, 0, 1}}}}}, 1);
    }

    TempFile scene, animation;
};

// Framed, a cube of a thousandth of a unit and one of a hundred thousand units both show their
// front face in the middle of the view at two thirds of its height (400 of 600 pixels), in the
// material's colour.
TEST(DemoProgramTest, FitFramesScenesFromTinyToHuge) {
    for (float size : {0.001f, 100000.0f}) {
        CubeFiles     cube(size);
        TempFile      png(".png");
        ProcessResult run = RunProcess({VORN_DEMO_PATH, "--fit", "--frames", "2", "--screenshot",
                                        png.Path(), cube.scene.Path(), cube.animation.Path()},
                                       {"SDL_VIDEODRIVER=offscreen"});
        ASSERT_EQ(run.status, 0) << size << ": " << run.err;
        Picture image(png.Path());
        ASSERT_NE(image.pixels, nullptr) << size;
        int left = 800, right = -1, top = 600, bottom = -1, orange = 0;
        for (int y = 40; y < 600; ++y) // below the overlay
            for (int x = 0; x < 800; ++x) {
                if (image.IsBackground(x, y))
                    continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                Pixel p = image.At(x, y);
                orange += p.red == 255 && std::abs(p.green - 128) <= 1 && p.blue == 0;
            }
        EXPECT_NEAR(bottom - top + 1, 400, 6) << size;
        EXPECT_NEAR(right - left + 1, 400, 6) << size;
        EXPECT_NEAR((top + bottom) / 2, 300, 3) << size;
        EXPECT_NEAR((left + right) / 2, 400, 3) << size;
        EXPECT_GT(orange, 390 * 390) << size;
    }
}

} // namespace
