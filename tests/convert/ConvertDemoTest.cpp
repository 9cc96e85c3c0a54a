// Converted models in vorn-demo, for real through Mesa with SDL's offscreen video driver: run from
// the output folder as a user would, with --fit, the screenshot shows the model in the middle of
// the view at about two thirds of its size, and an animated model moves.
#include "RunTool.h"
#include "ToolContent.h"
#include "support/Process.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int width = 800, height = 600;
const int background = 51;                        // the clear colour, 0.2 grey
const int overlayWidth = 160, overlayHeight = 40; // the driver name and frame rate, top left

struct Screenshot {
    std::vector<uint8_t> rgb; // width x height, top row first
    bool                 Differs(int x, int y) const {
                        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
                        return std::abs(p[0] - background) > 8 || std::abs(p[1] - background) > 8 ||
                               std::abs(p[2] - background) > 8;
    }
    bool Overlay(int x, int y) const { return x < overlayWidth && y < overlayHeight; }
};

// Converts the model into a fresh folder and runs vorn-demo there with --fit and the options;
// the last of its frames comes back.
Screenshot Show(const std::string& model, const TempDir& dir, std::vector<std::string> options) {
    ToolResult converted = RunTool(
        {"convert", std::string(VORN_ASSIMP_MODELS) + "/" + model, dir.path, "--name", "model"});
    EXPECT_EQ(converted.status, 0) << converted.err;
    std::string png = dir.File("shot.png");
    std::remove(png.c_str());
    std::vector<std::string> args = {VORN_DEMO_PATH, "--fit", "--frames", "30"};
    args.insert(args.end(), {"--screenshot", png});
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"model.MES", "model.KNX"});
    Process       demo(args, {"SDL_VIDEODRIVER=offscreen"}, dir.path);
    ProcessResult run = demo.Finish(120.0);
    EXPECT_EQ(run.status, 0) << run.err;
    Screenshot shot;
    int        w = 0, h = 0, channels = 0;
    stbi_uc*   pixels = stbi_load(png.c_str(), &w, &h, &channels, 3);
    EXPECT_TRUE(pixels && w == width && h == height) << model;
    if (pixels && w == width && h == height)
        shot.rgb.assign(pixels, pixels + static_cast<size_t>(w) * h * 3);
    stbi_image_free(pixels);
    return shot;
}

struct Extent {
    int    left = width, right = -1, top = height, bottom = -1;
    size_t count = 0;
};

// Where the pixels that differ from the background lie, the overlay left out.
Extent Drawn(const Screenshot& shot) {
    Extent e;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (shot.Overlay(x, y) || !shot.Differs(x, y))
                continue;
            e.left = std::min(e.left, x), e.right = std::max(e.right, x);
            e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
            ++e.count;
        }
    }
    return e;
}

// The listed kinds of model, held at the start of their animation (which for these is the rest
// pose the view is fitted to): drawn, centred, and about two thirds of the view along the side
// that limits it.
TEST(ConvertDemo, FitShowsEachModelCentredAtAboutTwoThirdsOfTheView) {
    for (const char* model : {"glTF2/simple_skin/simple_skin.gltf", "Collada/cube_tristrips.dae",
                              "OBJ/spider.obj", "Collada/duck.dae"}) {
        SCOPED_TRACE(model);
        TempDir    dir;
        Screenshot shot = Show(model, dir, {"--at", "0"});
        ASSERT_FALSE(shot.rgb.empty());
        Extent e = Drawn(shot);
        ASSERT_GT(e.count, size_t(width * height / 50)) << "hardly anything drawn";
        double across = double(e.right - e.left + 1) / width,
               down = double(e.bottom - e.top + 1) / height;
        double filled = std::max(across * 4.0 / 3.0, down); // the view is 4:3, 45 degrees tall
        EXPECT_GT(filled, 0.45);
        EXPECT_LT(filled, 0.85);
        EXPECT_NEAR((e.left + e.right) / 2.0, width / 2.0, width * 0.12);
        EXPECT_NEAR((e.top + e.bottom) / 2.0, height / 2.0, height * 0.12);
    }
}

// The glTF's and the Collada file's animations play: two times show different pictures, and the
// model stays in view at both, spanning 40% of the view's width or height. (The Collada file's
// cubes spread into a long sparse row as it plays, and the view frames the whole row.)
TEST(ConvertDemo, ConvertedAnimationsPlay) {
    for (const char* model : {"glTF2/simple_skin/simple_skin.gltf",
                              "Collada/anims_with_full_rotations_between_keys.DAE"}) {
        SCOPED_TRACE(model);
        TempDir    dir;
        Screenshot start = Show(model, dir, {"--at", "0"});
        Screenshot later = Show(model, dir, {"--at", "1.5"});
        ASSERT_FALSE(start.rgb.empty());
        ASSERT_FALSE(later.rgb.empty());
        for (const Screenshot* shot : {&start, &later}) {
            Extent e = Drawn(*shot);
            ASSERT_GT(e.count, 0u);
            EXPECT_TRUE(e.right - e.left + 1 >= width * 0.4 || e.bottom - e.top + 1 >= height * 0.4)
                << "spans " << e.right - e.left + 1 << " x " << e.bottom - e.top + 1;
        }
        size_t changed = 0;
        for (int y = overlayHeight; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                changed += start.Differs(x, y) != later.Differs(x, y);
        }
        EXPECT_GT(changed, size_t(width * height / 200));
    }
}

} // namespace
