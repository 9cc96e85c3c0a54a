// Pictures of model files made smooth, for real through vorn-demo on Mesa offscreen, each beside
// the same model converted by vorn-tool and opened as a .MES scene, which keeps the plain look: a
// slanted edge gets colours between the model's and the background's, and a fine checker seen
// small turns into an even grey. The sample's own picture stays the README's pixel for pixel.
#include "support/Picture.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// vorn-demo on the model file, and on the scene vorn-tool converts it into (framed and lit as the
// model file is, without the overlay that .MES pictures carry): the two pictures, smooth.png and
// plain.png in folder.
void PictureBothWays(const TempFolder& folder, const std::string& model,
                     const std::vector<std::string>& options) {
    std::vector<std::string> smooth = {VORN_DEMO_PATH, "--frames", "1"};
    smooth.insert(smooth.end(), options.begin(), options.end());
    smooth.insert(smooth.end(), {"--screenshot", folder.File("smooth.png"), model});
    ProcessResult run = RunProcess(smooth, {"SDL_VIDEODRIVER=offscreen", "TMPDIR=" + folder.path});
    ASSERT_EQ(run.status, 0) << run.err;

    ProcessResult convert =
        RunProcess({VORN_TOOL_PATH, "convert", model, folder.File("converted"), "--name", "m"});
    ASSERT_EQ(convert.status, 0) << convert.err;
    std::vector<std::string> plain = {VORN_DEMO_PATH, "--frames", "1",
                                      "--fit",        "--lit",    "--no-overlay"};
    plain.insert(plain.end(), options.begin(), options.end());
    plain.insert(plain.end(), {"--screenshot", folder.File("plain.png"),
                               folder.File("converted/m.MES"), folder.File("converted/m.KNX")});
    run = RunProcess(plain, {"SDL_VIDEODRIVER=offscreen"});
    ASSERT_EQ(run.status, 0) << run.err;
}

// Whether p lies strictly between the colours a and b: no channel outside their range (by more
// than a level of rounding), and neither of them.
bool Between(const Pixel& p, const Pixel& a, const Pixel& b) {
    auto inside = [](int v, int x, int y) {
        return v >= std::min(x, y) - 1 && v <= std::max(x, y) + 1;
    };
    auto same = [](const Pixel& x, const Pixel& y) {
        return x.red == y.red && x.green == y.green && x.blue == y.blue;
    };
    return inside(p.red, a.red, b.red) && inside(p.green, a.green, b.green) &&
           inside(p.blue, a.blue, b.blue) && !same(p, a) && !same(p, b);
}

// The pixels between the background (the top-right corner) and the model's colour (at (x, y)),
// and how many colours they have.
std::pair<int, size_t> EdgeColours(const Picture& picture, int x, int y) {
    Pixel                               background = picture.At(picture.width - 1, 0);
    Pixel                               model = picture.At(x, y);
    std::set<std::tuple<int, int, int>> colours;
    int count = picture.Count(0, 0, picture.width, picture.height, [&](Pixel p, int, int) {
        bool between = Between(p, background, model);
        if (between)
            colours.insert({p.red, p.green, p.blue});
        return between;
    });
    return {count, colours.size()};
}

// The standard deviation of the grey levels in the square of side 2 x half about the centre.
double CentreDeviation(const Picture& picture, int half) {
    std::vector<double> levels;
    for (int y = picture.height / 2 - half; y < picture.height / 2 + half; ++y)
        for (int x = picture.width / 2 - half; x < picture.width / 2 + half; ++x) {
            Pixel p = picture.At(x, y);
            levels.push_back((p.red + p.green + p.blue) / 3.0);
        }
    double mean = 0.0, squares = 0.0;
    for (double level : levels)
        mean += level / levels.size();
    for (double level : levels)
        squares += (level - mean) * (level - mean) / levels.size();
    return std::sqrt(squares);
}

// One red triangle with long slanted edges, facing the front view.
TEST(SmoothPicturesTest, AModelsSlantedEdgesGetIntermediateColoursWhereItsSceneHasTwo) {
    TempFolder folder;
    std::ofstream(folder.File("tri.mtl")) << "newmtl red\nKd 0.8 0.2 0.1\n";
    std::ofstream(folder.File("tri.obj"))
        << "mtllib tri.mtl\nv -1 -1 0\nv 1 -0.6 0\nv -1 1 0\nvn 0 0 1\nusemtl red\n"
           "f 1//1 2//1 3//1\n";
    PictureBothWays(folder, folder.File("tri.obj"),
                    {"--size", "320x240", "--view", "front", "--bg", "0,0,0"});
    Picture smooth(folder.File("smooth.png")), plain(folder.File("plain.png"));
    ASSERT_NE(smooth.pixels, nullptr);
    ASSERT_NE(plain.pixels, nullptr);
    // (110, 120) lies well inside the triangle in both.
    auto [smoothCount, smoothColours] = EdgeColours(smooth, 110, 120);
    auto [plainCount, plainColours] = EdgeColours(plain, 110, 120);
    EXPECT_GT(smoothCount, 150) << "the edges are not smoothed";
    EXPECT_GE(smoothColours, 4u);
    EXPECT_EQ(plainCount, 0) << "the .MES scene's picture is smoothed too";
}

// A checker of single texels, 1024 on a side, on a quad about 80 pixels wide: mipmapped, it is
// the even grey of its mean; a single level samples it into a pattern of dark and light pixels.
TEST(SmoothPicturesTest, AFineCheckerSeenSmallIsEvenGreyWhereItsSceneShowsAPattern) {
    TempFolder    folder;
    const int     side = 1024;
    std::ofstream tga(folder.File("checker.tga"), std::ios::binary);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 24, 0};
    tga.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<char> row(side * 3);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side * 3; ++x)
            row[x] = ((x / 3 + y) % 2) ? 0 : char(255);
        tga.write(row.data(), row.size());
    }
    tga.close();
    std::ofstream(folder.File("quad.mtl")) << "newmtl checker\nKd 1 1 1\nmap_Kd checker.tga\n";
    std::ofstream(folder.File("quad.obj"))
        << "mtllib quad.mtl\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
           "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nusemtl checker\n"
           "f 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n";
    PictureBothWays(folder, folder.File("quad.obj"),
                    {"--size", "160x120", "--view", "front", "--bg", "0,0,0"});
    Picture smooth(folder.File("smooth.png")), plain(folder.File("plain.png"));
    ASSERT_NE(smooth.pixels, nullptr);
    ASSERT_NE(plain.pixels, nullptr);
    Pixel centre = smooth.At(80, 60);
    EXPECT_NEAR(centre.red, 118, 20) << "not the checker's mean grey, lit";
    EXPECT_LT(CentreDeviation(smooth, 20), 3.0) << "the checker shows a pattern";
    EXPECT_GT(CentreDeviation(plain, 20), 20.0) << "the .MES scene's texture is filtered too";
}

// The README's picture of the sample (make screenshots) is drawn again the same way: the sample
// keeps its exact pixels.
TEST(SmoothPicturesTest, TheSamplesPictureIsTheReadmesPixelForPixel) {
    TempFolder    folder;
    ProcessResult run = RunProcess({VORN_DEMO_PATH, "--size", "480x360", "--at", "1.2", "--record",
                                    folder.File("frames"), "--frames", "1"},
                                   {"SDL_VIDEODRIVER=offscreen"}, VORN_SAMPLE_DIR);
    ASSERT_EQ(run.status, 0) << run.err;
    Picture drawn(folder.File("frames/frame-00001.png")), readme(VORN_DOCS_DIR "/sample.png");
    ASSERT_NE(readme.pixels, nullptr);
    EXPECT_EQ(drawn.Differing(readme), 0);
}

} // namespace
