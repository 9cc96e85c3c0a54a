// The application shell for real: Mesa through SDL's offscreen video driver, no X server. One
// frame read back pixel by pixel, the camera's matrix as OpenGL holds it, and vorn-demo's own
// screenshot. Every test fails (never skips) when no display or context can be had.
#include "app/Application.h"
#include "app/FrameWnd.h"
#include "gl/EntryPoints.h"
#include "render/Camera.h"
#include "render/Rasterizer.h"

#include "Process.h"
#include "support/TempFile.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>

namespace {

struct Pixel {
    int red, green, blue;
};

class AppMesaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }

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

TEST(DemoProgramTest, SavesTheLastFrameAsAPngOf800By600) {
    TempFile      png(".png");
    std::string   folder = "/tmp";
    ProcessResult run = RunProcess({VORN_DEMO_PATH, "--frames", "3", "--screenshot", png.Path()},
                                   {"SDL_VIDEODRIVER=offscreen"}, folder);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    int      width = 0, height = 0, channels = 0;
    uint8_t* image = stbi_load(png.Path(), &width, &height, &channels, 3);
    ASSERT_NE(image, nullptr) << "not a PNG file";
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    const uint8_t* bottomRight = image + (599 * 800 + 799) * 3;
    EXPECT_EQ(bottomRight[0], 51);
    EXPECT_EQ(bottomRight[1], 51);
    EXPECT_EQ(bottomRight[2], 51);
    bool textAtTheTop = false; // the rows were flipped: the overlay is in the file's first rows
    for (int x = 0; x < 400 && !textAtTheTop; ++x)
        for (int y = 0; y < 16 && !textAtTheTop; ++y)
            textAtTheTop = image[(y * 800 + x) * 3 + 1] > 51;
    EXPECT_TRUE(textAtTheTop);
    stbi_image_free(image);
}

} // namespace
