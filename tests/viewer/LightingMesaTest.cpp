// vorn-demo's lighting for real: Mesa through SDL's offscreen driver, screenshots read back. A
// sphere opened as a model file is lit (many grey levels across it, as bright as its colour where
// it faces the light) where the same sphere converted to a .MES opens unlit in one flat colour; a
// lit part on a turning node changes its shading between two --at times, where unlit it keeps its
// colour. The extras blocks of a scene and of its animation are read: vertex colours, a cloud of
// points alone, morph weights that the animation sets. Fails, never skips, without a display.
#include "anim/KnxBuilder.h"
#include "scene/MesBuilder.h"
#include "scene/MeshPartsBuilder.h"
#include "support/Picture.h"
#include "support/Process.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

const float pi = 3.14159265f;

// The distinct colours of the picture other than the black background, below the overlay's
// lines.
std::set<std::vector<int>> Colours(const Picture& picture) {
    std::set<std::vector<int>> colours;
    for (int y = 48; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            Pixel p = picture.At(x, y);
            if (p.red != 0 || p.green != 0 || p.blue != 0)
                colours.insert({p.red, p.green, p.blue});
        }
    return colours;
}

class LightingMesaTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    // vorn-demo in the folder on a black background, two frames, the last one saved as name.
    std::string Shoot(std::vector<std::string> arguments, const std::string& name) {
        std::string png = folder.File(name);
        arguments.insert(arguments.begin(),
                         {VORN_DEMO_PATH, "--bg", "0,0,0", "--frames", "2", "--screenshot", png});
        ProcessResult run = RunProcess(arguments, {"SDL_VIDEODRIVER=offscreen"}, folder.path);
        EXPECT_EQ(run.status, 0) << run.err;
        return png;
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(folder.File(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    TempFolder folder{"vorn-lighting"};
};

// A smooth sphere as an OBJ file without materials (the converter gives it a plain grey one).
void WriteSphereObj(const std::string& path) {
    const int     rings = 24, segments = 32;
    std::ofstream out(path);
    for (int r = 0; r <= rings; ++r) {
        for (int s = 0; s <= segments; ++s) {
            float theta = pi * r / rings, phi = 2 * pi * s / segments;
            float x = std::sin(theta) * std::cos(phi), y = std::cos(theta);
            float z = std::sin(theta) * std::sin(phi);
            out << "v " << x << ' ' << y << ' ' << z << "\nvn " << x << ' ' << y << ' ' << z
                << '\n';
        }
    }
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            int a = r * (segments + 1) + s + 1, b = a + segments + 1; // OBJ counts from 1
            out << "f " << a << "//" << a << ' ' << b << "//" << b << ' ' << a + 1 << "//" << a + 1
                << '\n';
            out << "f " << a + 1 << "//" << a + 1 << ' ' << b << "//" << b << ' ' << b + 1 << "//"
                << b + 1 << '\n';
        }
    }
}

TEST_F(LightingMesaTest, ALitSphereShadesAcrossWhereUnlitItIsOneColour) {
    WriteSphereObj(folder.File("sphere.obj"));
    Picture lit(Shoot({"sphere.obj"}, "lit.png"));
    ASSERT_NE(lit.pixels, nullptr);
    std::set<std::vector<int>> shades = Colours(lit);
    EXPECT_GE(shades.size(), 40u) << "the model file is not lit";
    for (const std::vector<int>& c : shades)
        ASSERT_TRUE(c[0] == c[1] && c[1] == c[2]) << c[0] << ", " << c[1] << ", " << c[2];

    ProcessResult convert =
        RunProcess({VORN_TOOL_PATH, "convert", "sphere.obj", "."}, {}, folder.path);
    ASSERT_EQ(convert.status, 0) << convert.err;
    Picture flat(Shoot({"--fit", "sphere.MES", "sphere.KNX"}, "unlit.png"));
    ASSERT_NE(flat.pixels, nullptr);
    ASSERT_EQ(Colours(flat).size(), 1u) << "a .MES scene opens unlit";
    // The material's grey, which its plain texture repeats: where the sphere faces the light it
    // is at least as bright lit (the colour is applied once, not by the light and the texture).
    int grey = Colours(flat).begin()->at(0);
    EXPECT_GT(grey, 0);
    EXPECT_GE(shades.rbegin()->at(0), grey);

    Picture litMes(Shoot({"--fit", "--lit", "sphere.MES", "sphere.KNX"}, "lit-mes.png"));
    EXPECT_GE(Colours(litMes).size(), 40u) << "--lit does not light a .MES scene";
}

// A grey quad square to the view on a node that turns 2 degrees a frame about the vertical (31
// frames, 30 a second): at 0.8 s (48 degrees) the lit quad is darker than at 0 s; unlit it
// shows the same colour at both times.
TEST_F(LightingMesaTest, ALitPartOnATurningNodeChangesItsShading) {
    Write("turn.MES", BuildMes(GreyQuadOnATurningNode(1.0f)).bytes);
    KnxTrack track{"turning", -1, {}};
    for (int k = 0; k < 31; ++k) {
        float half = 2.0f * k * pi / 360.0f;
        track.keys.push_back(PoseKey{{0, 0, 0}, {0, std::sin(half), 0, std::cos(half)}});
    }
    Write("turn.KNX", BuildKnx({track}, 31));

    auto centre = [&](const std::vector<std::string>& arguments, const std::string& name) {
        Picture image(Shoot(arguments, name));
        return image.pixels ? image.At(image.width / 2, image.height / 2).red : -1;
    };
    int facing = centre({"--fit", "--lit", "--at", "0", "turn.MES", "turn.KNX"}, "a.png");
    int turned = centre({"--fit", "--lit", "--at", "0.8", "turn.MES", "turn.KNX"}, "b.png");
    EXPECT_GT(facing, 100);
    EXPECT_GT(turned, 10);
    EXPECT_LT(turned + 40, facing) << "the normals do not turn with their node";
    int unlitFacing = centre({"--fit", "--at", "0", "turn.MES", "turn.KNX"}, "c.png");
    int unlitTurned = centre({"--fit", "--at", "0.8", "turn.MES", "turn.KNX"}, "d.png");
    EXPECT_EQ(unlitFacing, 204);
    EXPECT_EQ(unlitTurned, 204);
}

// The viewer reads a .MES scene's extras block: a quad with a colour per vertex shows it (unlit,
// as a .MES opens). With the block cut short the quad shows its grey, and one warning line names
// the file.
TEST_F(LightingMesaTest, TheViewerDrawsAScenesExtrasAndNamesABlockItRefuses) {
    MesScene scene = GreyQuadOnATurningNode(1.0f);
    scene.extras = MesExtras{};
    scene.extras->colours = {{0, SameColour(4, 200, 40, 0)}};
    std::vector<uint8_t> bytes = BuildMes(scene).bytes;
    Write("quad.KNX", BuildKnx({KnxTrack{"turning", -1, {PoseKey{{0, 0, 0}, {0, 0, 0, 1}}}}}, 1));
    auto shoot = [&](const std::string& name, std::string* err) {
        std::string   png = folder.File(name);
        ProcessResult run = RunProcess({VORN_DEMO_PATH, "--bg", "0,0,0", "--frames", "2", "--fit",
                                        "--screenshot", png, "quad.MES", "quad.KNX"},
                                       {"SDL_VIDEODRIVER=offscreen"}, folder.path);
        EXPECT_EQ(run.status, 0) << run.err;
        *err = run.err;
        Picture picture(png);
        if (!picture.pixels)
            return Pixel{-1, -1, -1};
        return picture.At(picture.width / 2, picture.height / 2);
    };
    std::string err;
    Write("quad.MES", bytes);
    Pixel coloured = shoot("coloured.png", &err);
    EXPECT_EQ(std::vector<int>({coloured.red, coloured.green, coloured.blue}),
              std::vector<int>({200, 40, 0}));
    EXPECT_EQ(err.find("extras"), std::string::npos) << err;

    bytes.pop_back();
    Write("quad.MES", bytes);
    Pixel grey = shoot("grey.png", &err);
    EXPECT_EQ(std::vector<int>({grey.red, grey.green, grey.blue}),
              std::vector<int>({204, 204, 204}));
    EXPECT_EQ(err, "vorn-demo: warning: quad.MES: the extras block is refused (vorn-tool validate "
                   "names the problem), so the scene is drawn without its vertex colours, material "
                   "extras, skins, morph targets, points and lines\n");
}

// A .MES of points alone (no face group) opens framed by its points, each in its vertex colour,
// without the line for a scene with nothing to draw.
TEST_F(LightingMesaTest, TheViewerFramesAndDrawsACloudOfPointsAlone) {
    MesScene scene;
    scene.materials = {{"grey", ""}};
    scene.nodes = {{"root", -1}};
    MesMesh cloud;
    cloud.name = "cloud";
    std::vector<int32_t> indices;
    for (int i = 0; i < 5; ++i) {
        cloud.vertices.push_back(MeshVertex{0, 0, 0, 0, 1, 10.0f + i, 20.0f - i, 0});
        cloud.vertexNodes.push_back(0);
        indices.push_back(i);
    }
    scene.meshes = {cloud};
    scene.extras = MesExtras{};
    scene.extras->colours = {{0, SameColour(5, 0, 255, 0)}};
    scene.extras->others = {
        {mesChunkPrimitives, PrimitiveChunk({{0, mesPrimitivePoints, 0, indices}})}};
    Write("cloud.MES", BuildMes(scene).bytes);
    Write("cloud.KNX", BuildKnx({KnxTrack{"root", -1, {PoseKey{{0, 0, 0}, {0, 0, 0, 1}}}}}, 1));
    std::string   png = folder.File("cloud.png");
    ProcessResult run = RunProcess({VORN_DEMO_PATH, "--bg", "0,0,0", "--frames", "2", "--fit",
                                    "--no-overlay", "--screenshot", png, "cloud.MES", "cloud.KNX"},
                                   {"SDL_VIDEODRIVER=offscreen"}, folder.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Picture picture(png);
    ASSERT_NE(picture.pixels, nullptr);
    int left = picture.width, right = -1, drawn = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            Pixel p = picture.At(x, y);
            if (p.red == 0 && p.green == 0 && p.blue == 0)
                continue;
            EXPECT_EQ(std::vector<int>({p.red, p.green, p.blue}), std::vector<int>({0, 255, 0}));
            left = std::min(left, x), right = std::max(right, x), ++drawn;
        }
    EXPECT_GT(drawn, 5);
    EXPECT_GT(right - left, picture.width / 3); // framed: the cloud spans the view
}

// A quad whose morph target widens it to the right, the target's weight 0 in the scene and 1 in
// its animation: the animation's weight is followed. An animation whose weights name another
// target count is not, and one line says so.
TEST_F(LightingMesaTest, TheViewerFollowsTheAnimationsMorphWeightsWhenTheyFit) {
    MesScene    scene = GreyQuadOnATurningNode(0.25f);
    MorphRecord morph;
    morph.vertexCount = 4;
    morph.weights = {0.0f};
    morph.positions = {0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0.5f, 0, 0}; // the right corners
    scene.extras = MesExtras{};
    scene.extras->others = {{mesChunkMorphs, MorphChunk({morph})}};
    Write("quad.MES", BuildMes(scene).bytes);
    auto width = [&](int32_t targets, std::string* err) {
        std::vector<BuiltMorphWeights> weights = {
            {0, targets, 1, std::vector<float>(targets, 1.0f)}};
        std::vector<uint8_t> knx =
            BuildKnx({KnxTrack{"turning", -1, {PoseKey{{0, 0, 0}, {0, 0, 0, 1}}}}}, 1);
        std::vector<uint8_t> block = BuildKnxExtras(&weights);
        knx.insert(knx.end(), block.begin(), block.end());
        Write("quad.KNX", knx);
        std::string   png = folder.File("quad" + std::to_string(targets) + ".png");
        ProcessResult run =
            RunProcess({VORN_DEMO_PATH, "--bg", "0,0,0", "--frames", "2", "--no-overlay",
                        "--screenshot", png, "quad.MES", "quad.KNX"},
                       {"SDL_VIDEODRIVER=offscreen"}, folder.path);
        EXPECT_EQ(run.status, 0) << run.err;
        *err = run.err;
        Picture picture(png);
        int     drawn = 0;
        for (int x = 0; picture.pixels && x < picture.width; ++x) {
            Pixel p = picture.At(x, picture.height / 2);
            drawn += p.red != 0 || p.green != 0 || p.blue != 0;
        }
        return drawn;
    };
    std::string err;
    int         followed = width(1, &err);
    EXPECT_EQ(err, "");
    int kept = width(2, &err);
    EXPECT_NE(err.find("quad.KNX: the extras block names morph weights"), std::string::npos) << err;
    EXPECT_GT(followed, kept + 10);
}

} // namespace
