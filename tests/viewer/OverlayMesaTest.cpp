// The overlay over a framed view, for real through Mesa with SDL's offscreen driver: orbiting close
// to the scene puts geometry nearer to the eye than the overlay's depth, and the text must still
// show; the demo's own view keeps its depth-tested overlay.
#include "app/FrameWnd.h"
#include "viewer/ViewerApplication.h"

#include "support/SampleFolderCopy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

const int width = 320, height = 240;

class OverlayMesaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void        SetUp() override {
        ASSERT_TRUE(frame.Create("Vorn Test", nullptr, width, height))
            << "no window: SDL's offscreen video driver could not start";
    }
    void TearDown() override {
        viewer.Release();
        frame.Release();
    }
    std::vector<uint8_t> Draw(bool overlay) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        viewer.overlayShown = overlay;
        viewer.capturePixels = pixels.data();
        viewer.Update();
        viewer.Render();
        viewer.Present();
        viewer.capturePixels = nullptr;
        return pixels;
    }
    // Pixels of the overlay's two lines (the top 32 rows) that differ between two frames.
    static int TextPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int count = 0;
        for (int y = height - 32; y < height; ++y) // bottom row first
            for (int x = 0; x < width; ++x) {
                size_t i = (static_cast<size_t>(y) * width + x) * 4;
                count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
            }
        return count;
    }

    SampleFolderCopy   sample;
    FrameWnd           frame;
    CViewerApplication viewer;
};

TEST_F(OverlayMesaTest, TheTextStaysOnTopOfAFramedSceneSeenFromClose) {
    viewer.options.files = {MakeViewerFile(sample.File("2.MES"))};
    viewer.options.fit = true, viewer.options.holdAnimation = true;
    ASSERT_TRUE(viewer.Create(frame.GetDeviceContext(), width, height, 16)) << viewer.failure;
    // Fifteen notches closer the arm lies in front of the text's depth over the top left corner:
    // under the depth test all but a few dozen of the text's pixels were hidden.
    viewer.OnWheel(120 * 15);
    std::vector<uint8_t> bare = Draw(false), text = Draw(true);
    int                  covered = 0;
    for (size_t i = 0; i < bare.size(); i += 4)
        covered += bare[i] != 51 || bare[i + 1] != 51 || bare[i + 2] != 51;
    ASSERT_GT(covered, width * height / 4) << "the scene is not in front of the camera";
    EXPECT_GT(TextPixels(bare, text), 700) << "the overlay's text is hidden";
}

} // namespace
