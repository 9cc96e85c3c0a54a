// Pictures of model files made smooth, for real through vorn-demo on Mesa offscreen, each beside
// the same model converted by vorn-tool and opened as a .MES scene, which keeps the plain look: a
// slanted edge gets colours between the model's and the background's (by the filter over the
// read-back, the same whether Mesa offers framebuffer objects or not), and a fine checker seen
// small turns into an even grey.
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

// Mesa told to offer neither framebuffer objects nor OpenGL 3.0.
const std::vector<std::string> withoutFramebuffers = {
    "MESA_GL_VERSION_OVERRIDE=2.1",
    "MESA_EXTENSION_OVERRIDE=-GL_ARB_framebuffer_object -GL_EXT_framebuffer_multisample"};

// vorn-demo on the model file, with the environment added, the picture the last of the frames:
// the picture name in folder.
void PictureModel(const TempFolder& folder, const std::string& model,
                  const std::vector<std::string>& options, const std::string& name,
                  const std::vector<std::string>& environment = {}, const char* frames = "1") {
    std::vector<std::string> arguments = {VORN_DEMO_PATH, "--frames", frames};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--screenshot", folder.File(name), model});
    std::vector<std::string> variables = {"SDL_VIDEODRIVER=offscreen", "TMPDIR=" + folder.path};
    variables.insert(variables.end(), environment.begin(), environment.end());
    ProcessResult run = RunProcess(arguments, variables);
    ASSERT_EQ(run.status, 0) << run.err;
}

// vorn-demo on the scene vorn-tool converts the model into, framed and lit as the model file is,
// without the overlay that .MES pictures carry: plain.png in folder.
void PictureScene(const TempFolder& folder, const std::string& model,
                  const std::vector<std::string>& options) {
    ProcessResult convert =
        RunProcess({VORN_TOOL_PATH, "convert", model, folder.File("converted"), "--name", "m"});
    ASSERT_EQ(convert.status, 0) << convert.err;
    std::vector<std::string> arguments = {VORN_DEMO_PATH, "--frames", "1",
                                          "--fit",        "--lit",    "--no-overlay"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(),
                     {"--screenshot", folder.File("plain.png"), folder.File("converted/m.MES"),
                      folder.File("converted/m.KNX")});
    ProcessResult run = RunProcess(arguments, {"SDL_VIDEODRIVER=offscreen"});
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

// One red triangle with long slanted edges, facing the front view. A pictures-only run, and a
// recording offscreen, draw plain and filter the picture, so it is the same byte for byte whether
// Mesa offers multisampled framebuffers or not, and its edges have more colours than the three
// that four samples give.
TEST(SmoothPicturesTest, AModelsSlantedEdgesGetIntermediateColoursWhereItsSceneHasTwo) {
    TempFolder folder;
    std::ofstream(folder.File("tri.mtl")) << "newmtl red\nKd 0.8 0.2 0.1\n";
    std::ofstream(folder.File("tri.obj"))
        << "mtllib tri.mtl\nv -1 -1 0\nv 1 -0.6 0\nv -1 1 0\nvn 0 0 1\nusemtl red\n"
           "f 1//1 2//1 3//1\n";
    const std::vector<std::string> options = {"--size", "320x240", "--view",
                                              "front",  "--bg",    "0,0,0"};
    PictureScene(folder, folder.File("tri.obj"), options);
    Picture plain(folder.File("plain.png"));
    ASSERT_NE(plain.pixels, nullptr);
    // (110, 120) lies well inside the triangle in every picture.
    EXPECT_EQ(EdgeColours(plain, 110, 120).first, 0) << "the .MES scene's picture is smoothed too";
    struct Case {
        const char*              name;
        std::vector<std::string> environment;
        const char*              frames;
    } cases[] = {{"offered.png", {}, "2"}, {"refused.png", withoutFramebuffers, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureModel(folder, folder.File("tri.obj"), options, c.name, c.environment, c.frames);
        Picture smooth(folder.File(c.name));
        ASSERT_NE(smooth.pixels, nullptr);
        auto [count, colours] = EdgeColours(smooth, 110, 120);
        EXPECT_GT(count, 150) << "the edges are not smoothed";
        EXPECT_GT(colours, 3u) << "multisampled, not filtered";
    }
    Picture offered(folder.File("offered.png")), refused(folder.File("refused.png"));
    EXPECT_EQ(offered.Differing(refused), 0) << "a pictures-only run drew multisampled";

    // A recording without a set number of frames is no pictures-only run, but without a display
    // it draws offscreen, and so the same way.
    std::vector<std::string> arguments = {VORN_DEMO_PATH};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"--record", folder.File("rec"), folder.File("tri.obj")});
    ProcessResult run =
        RunProcess(arguments, {"SDL_VIDEODRIVER=offscreen", "TMPDIR=" + folder.path});
    ASSERT_EQ(run.status, 0) << run.err;
    Picture recorded(folder.File("rec/frame-00001.png"));
    EXPECT_EQ(recorded.Differing(offered), 0) << "the offscreen recording drew multisampled";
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
    const std::vector<std::string> options = {"--size", "160x120", "--view",
                                              "front",  "--bg",    "0,0,0"};
    PictureModel(folder, folder.File("quad.obj"), options, "smooth.png");
    PictureScene(folder, folder.File("quad.obj"), options);
    Picture smooth(folder.File("smooth.png")), plain(folder.File("plain.png"));
    ASSERT_NE(smooth.pixels, nullptr);
    ASSERT_NE(plain.pixels, nullptr);
    Pixel centre = smooth.At(80, 60);
    EXPECT_NEAR(centre.red, 118, 20) << "not the checker's mean grey, lit";
    EXPECT_LT(CentreDeviation(smooth, 20), 3.0) << "the checker shows a pattern";
    EXPECT_GT(CentreDeviation(plain, 20), 20.0) << "the .MES scene's texture is filtered too";
}

} // namespace
