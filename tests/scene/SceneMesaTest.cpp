// A mesh scene drawn for real: Mesa through SDL's offscreen video driver, no X server, pixels
// read back. Quads, each its own face group: textured, moved by their nodes, untextured in their
// colour, and a texture that repeats; lit, a sphere shaded across and a turning part whose shading
// follows it; and what the extras block adds: vertex colours, alpha masks and blending, emissive,
// unlit and one-sided groups, skins, morph targets, points. Fails (never skips) when no display or
// context can be had.
#include "MesBuilder.h"
#include "MeshPartsBuilder.h"

#include "anim/KeyFrame.h"
#include "anim/KnxBuilder.h"

#include "gl/Context.h"
#include "gl/Driver.h"
#include "gl/EntryPoints.h"
#include "io/TgaBuilder.h"
#include "platform/ModuleRegistry.h"
#include "render/Lighting.h"
#include "resource/Kernel.h"
#include "resource/Texture.h"
#include "scene/MeshFrame.h"
#include "scene/SceneExtras.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace {

const int side = 32;

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A quad over x in [-1, 0], y in [-1, 1], wound clockwise on screen, its vertices on node.
void AddQuad(MesMesh* mesh, int32_t node, const std::string& material) {
    int32_t first = static_cast<int32_t>(mesh->vertices.size());
    float   corners[4][2] = {{-1, -1}, {-1, 1}, {0, 1}, {0, -1}};
    for (auto& c : corners) {
        mesh->vertices.push_back(MeshVertex{0.5f, 0.5f, 0, 0, 1, c[0], c[1], 0});
        mesh->vertexNodes.push_back(node);
    }
    mesh->groups.push_back(
        {material, {{first, first + 1, first + 2}, {first, first + 2, first + 3}}});
}

// A window with a current context through Mesa, in a fresh working folder for the texture files.
class SceneMesaTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseOffscreenVideo();
        home = std::filesystem::current_path();
        char pattern[] = "/tmp/vorn-scene-mesa-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);

        PlatformCaptureMessageBoxes(true);
        ASSERT_EQ(LoadGLDriver(0), 1);
        window = MakeTestWindow("SCENETEST", side, side, &DefWindowProcA, "Vorn scene test");
        ASSERT_NE(window, nullptr) << "no display: SDL's offscreen video driver could not start";
        deviceContext = GetDC(window);
        context = CreateGLContext(deviceContext);
        ASSERT_NE(context, nullptr) << "no OpenGL context through Mesa";
    }
    void TearDown() override {
        CKernel::ReleaseResources(); // the textures go while the context is current
        if (context)
            DeleteGLContext(context);
        FreeGLDriver();
        if (window) {
            ReleaseDC(window, deviceContext);
            DestroyWindow(window);
        }
        EXPECT_TRUE(PlatformMessageBoxes().empty());
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
    }

    // Loads the scene (and its extras block, when it has one), draws it once over black with the
    // engine's texturing and culling, and reads the frame back: at its rest pose, or at frame
    // atFrame of "anim.KNX" when that is not negative; lit (normals turned) when lit is set.
    // before runs first, on the cleared frame.
    void Draw(const MesScene& scene, void (*before)() = nullptr, float atFrame = -1.0f) {
        CKernel::ReleaseResources(); // a group takes the first material of its name
        WriteFile("scene.MES", BuildMes(scene).bytes);
        CMeshFrame frame;
        CKeyFrame  animation;
        ASSERT_TRUE(frame.Load("scene.MES"));
        if (scene.extras) {
            ASSERT_TRUE(LoadSceneExtras(&frame, "scene.MES"));
        }
        if (atFrame >= 0.0f) {
            ASSERT_TRUE(animation.Load("anim.KNX"));
            ASSERT_TRUE(frame.SetKeyFrame(&animation));
            animation.currentFrame = atFrame;
        }
        frame.SetTurnNormals(lit);
        glViewport(0, 0, side, side);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW); // clockwise triangles face the viewer
        if (before)
            before();
        if (lit)
            BeginLighting(false);
        frame.Animate();
        frame.Render();
        if (lit)
            EndLighting();
        glFinish();
        pixels.assign(side * side * 4, 0);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    // The distinct colours of the frame other than the black background.
    std::set<std::vector<int>> Colours() const {
        std::set<std::vector<int>> colours;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (At(x, y) != std::vector<int>{0, 0, 0})
                    colours.insert(At(x, y));
        return colours;
    }
    std::vector<int> At(int x, int y) const {
        const uint8_t* p = &pixels[(y * side + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    }

    std::filesystem::path home, folder;
    HWND                  window = nullptr;
    HDC                   deviceContext = nullptr;
    HGLRC                 context = nullptr;
    std::vector<uint8_t>  pixels;
    bool                  lit = false;
};

// Red and blue 1x1 textures (TGA pixels are blue, green, red).
void WriteRedAndBlue() {
    WriteFile("RED.TGA", BuildTga(TgaHeader{}, {0, 0, 255}));
    WriteFile("BLUE.TGA", BuildTga(TgaHeader{}, {255, 0, 0}));
}

TEST_F(SceneMesaTest, TexturedFaceGroupsDrawWhereTheirNodesPutThem) {
    WriteRedAndBlue();
    MesScene scene;
    scene.materials = {{"left", "RED"}, {"right", "BLUE"}};
    scene.nodes = {{"still", -1}, {"moved", -1, {{1, 0, 0}, {0, 0, 0, 1}}}};
    MesMesh mesh;
    mesh.name = "quads";
    AddQuad(&mesh, 0, "left");
    AddQuad(&mesh, 1, "right");
    scene.meshes = {mesh};
    Draw(scene);
    EXPECT_EQ(At(side / 4, side / 2), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(At(3 * side / 4, side / 2), (std::vector<int>{0, 0, 255}));
}

// The untextured quad comes first, right after another texture was left bound in replace mode
// (as the overlay font leaves it): it shows its diffuse colour, and the textured quad after it
// still shows its texture unchanged.
TEST_F(SceneMesaTest, AnUntexturedGroupShowsItsDiffuseColour) {
    WriteRedAndBlue();
    MesScene scene;
    scene.materials = {{"plain", ""}, {"red", "RED"}};
    float diffuse[4] = {0.2f, 0.6f, 1.0f, 1.0f};
    std::copy(diffuse, diffuse + 4, scene.materials[0].diffuse);
    scene.nodes = {{"still", -1}, {"moved", -1, {{1, 0, 0}, {0, 0, 0, 1}}}};
    MesMesh mesh;
    mesh.name = "quads";
    AddQuad(&mesh, 1, "plain");
    AddQuad(&mesh, 0, "red");
    scene.meshes = {mesh};
    Draw(scene, [] {
        CTexture* blue = CKernel::GetTexture("BLUE");
        ASSERT_NE(blue, nullptr);
        glBindTexture(GL_TEXTURE_2D, blue->textureId);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_REPLACE));
    });
    EXPECT_EQ(At(3 * side / 4, side / 2), (std::vector<int>{51, 153, 255}));
    EXPECT_EQ(At(side / 4, side / 2), (std::vector<int>{255, 0, 0}));
}

// One quad over the whole view with s running from 0 to 4 over a texture of a red and a blue
// texel: four red and blue pairs across, where a clamped texture would turn blue after the first.
TEST_F(SceneMesaTest, ATextureRepeatsWhereCoordinatesLeaveTheUnitSquare) {
    TgaHeader header;
    header.width = 2;
    WriteFile("STRIPES.TGA", BuildTga(header, {0, 0, 255, 255, 0, 0}));
    MesScene scene;
    scene.materials = {{"stripes", "STRIPES"}};
    scene.nodes = {{"still", -1}};
    MesMesh mesh;
    mesh.name = "quad";
    AddQuad(&mesh, 0, "stripes");
    float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        mesh.vertices[i].x = corners[i][0], mesh.vertices[i].y = corners[i][1];
        mesh.vertices[i].s = corners[i][0] < 0 ? 0.0f : 4.0f;
        mesh.vertices[i].t = corners[i][1] < 0 ? 0.0f : 1.0f;
    }
    scene.meshes = {mesh};
    Draw(scene);
    const int period = side / 4;
    for (int k = 0; k < 4; ++k) {
        std::vector<int> red = At(k * period + period / 4, side / 2);
        std::vector<int> blue = At(k * period + 3 * period / 4, side / 2);
        EXPECT_TRUE(red[0] > 180 && red[2] < 80)
            << "period " << k << ": " << red[0] << ", " << red[2];
        EXPECT_TRUE(blue[2] > 180 && blue[0] < 80)
            << "period " << k << ": " << blue[0] << ", " << blue[2];
    }
}

// A sphere of radius 0.9 about the origin on node 0, untextured grey, its normals pointing out;
// each triangle wound clockwise as seen from outside.
MesScene Sphere() {
    const int   rings = 16, segments = 24;
    const float pi = 3.14159265f;
    MesScene    scene;
    scene.materials = {{"grey", ""}};
    MesMaterial& grey = scene.materials[0];
    for (int i = 0; i < 3; ++i)
        grey.ambient[i] = 0.2f, grey.diffuse[i] = 0.8f, grey.specular[i] = 0.0f;
    scene.nodes = {{"ball", -1}};
    MesMesh mesh;
    mesh.name = "sphere";
    for (int r = 0; r <= rings; ++r) {
        for (int s = 0; s <= segments; ++s) {
            float theta = pi * r / rings, phi = 2 * pi * s / segments;
            float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta),
                          std::sin(theta) * std::sin(phi)};
            mesh.vertices.push_back(
                MeshVertex{0, 0, n[0], n[1], n[2], 0.9f * n[0], 0.9f * n[1], 0.9f * n[2]});
            mesh.vertexNodes.push_back(0);
        }
    }
    std::vector<int32_t> indices;
    auto                 triangle = [&](int32_t a, int32_t b, int32_t c) {
        const MeshVertex &p = mesh.vertices[a], &q = mesh.vertices[b], &v = mesh.vertices[c];
        float             ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
        float             wx = v.x - p.x, wy = v.y - p.y, wz = v.z - p.z;
        float             cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
        bool outward = cx * p.nx + cy * p.ny + cz * p.nz > 0.0f; // counter-clockwise outside
        indices.insert(indices.end(), {a, outward ? c : b, outward ? b : c});
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            int32_t a = r * (segments + 1) + s, b = a + segments + 1;
            if (r > 0)
                triangle(a, a + 1, b);
            if (r < rings - 1)
                triangle(a + 1, b + 1, b);
        }
    }
    mesh.groups.push_back({"grey", {indices}});
    scene.meshes = {mesh};
    return scene;
}

// Unlit, an untextured sphere is one flat colour (its diffuse); lit by the headlight it shades
// from bright where it faces the light to dark at its rim.
TEST_F(SceneMesaTest, ALitSphereShadesAcrossWhereUnlitItIsFlat) {
    Draw(Sphere());
    EXPECT_EQ(Colours().size(), 1u);
    EXPECT_EQ(At(side / 2, side / 2), (std::vector<int>{204, 204, 204}));

    lit = true;
    Draw(Sphere());
    std::set<std::vector<int>> colours = Colours();
    EXPECT_GE(colours.size(), 20u);
    for (const std::vector<int>& c : colours)
        EXPECT_TRUE(c[0] == c[1] && c[1] == c[2]) << c[0] << ", " << c[1] << ", " << c[2];
    int centre = At(side / 2, side / 2)[0], rim = At(side / 2, 3)[0]; // 3 pixels below the top
    EXPECT_GT(centre, 150);
    EXPECT_LT(rim + 40, centre);
}

// A lit quad facing the light on a node that turns 50 degrees about y between two keys: its
// normals turn with it, so it is darker at the second key. Normals left as loaded would keep it
// as bright as at the first.
TEST_F(SceneMesaTest, ALitPartChangesItsShadingAsItsNodeTurns) {
    MesScene    scene = GreyQuadOnATurningNode(0.5f); // it turns about its middle
    const float half = 50.0f * 3.14159265f / 360.0f;
    KnxTrack    track{"turning", -1, {}};
    track.keys.push_back(PoseKey{{0, 0, 0}, {0, 0, 0, 1}});
    track.keys.push_back(PoseKey{{0, 0, 0}, {0, std::sin(half), 0, std::cos(half)}});
    WriteFile("anim.KNX", BuildKnx({track}, 2));

    lit = true;
    Draw(scene, nullptr, 0.0f);
    int facing = At(side / 2, side / 2)[0];
    Draw(scene, nullptr, 1.0f);
    int turned = At(side / 2, side / 2)[0];
    EXPECT_GT(facing, 150);
    EXPECT_GT(turned, 20);
    EXPECT_LT(turned + 60, facing);
}

// Quad q of a row of quads across the view, each 2 / count wide, at depth z, facing +z (wound
// clockwise on screen); its vertices on node 0 with texture coordinates over the whole texture.
void AddQuadAt(MesMesh* mesh, int q, int count, float z, const std::string& material) {
    int32_t first = static_cast<int32_t>(mesh->vertices.size());
    float   left = -1.0f + 2.0f * q / count, right = left + 2.0f / count;
    float   corners[4][2] = {{left, -1}, {left, 1}, {right, 1}, {right, -1}};
    for (auto& c : corners) {
        mesh->vertices.push_back(
            MeshVertex{c[0] == left ? 0.0f : 1.0f, c[1] < 0 ? 0.0f : 1.0f, 0, 0, 1, c[0], c[1], z});
        mesh->vertexNodes.push_back(0);
    }
    mesh->groups.push_back(
        {material, {{first, first + 1, first + 2}, {first, first + 2, first + 3}}});
}

// A material without specular highlights, of the given diffuse colour.
MesMaterial Matte(const std::string& name, float r, float g, float b, float a = 1.0f,
                  const std::string& texture = "") {
    MesMaterial m{name, texture};
    float       diffuse[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        m.ambient[i] = diffuse[i], m.diffuse[i] = diffuse[i], m.specular[i] = 0.0f;
    return m;
}

bool Near(const std::vector<int>& got, const std::vector<int>& want, int tolerance = 2) {
    for (size_t i = 0; i < want.size(); ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return false;
    return true;
}

std::string Text(const std::vector<int>& c) {
    return std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]);
}

// Two quads side by side, grey: the left one in a mesh with an orange-brown colour per vertex,
// the right one in a mesh without. Unlit, the left shows the vertex colour exactly and the right
// its diffuse; lit, the left is the vertex colour lit (its hue kept, brighter by the light), not
// the material's grey.
TEST_F(SceneMesaTest, VertexColoursShowWhereTheFileHasThemLitAndUnlit) {
    MesScene scene;
    scene.materials = {Matte("grey", 0.8f, 0.8f, 0.8f)};
    scene.nodes = {{"still", -1}};
    MesMesh coloured, plain;
    coloured.name = "coloured", plain.name = "plain";
    AddQuadAt(&coloured, 0, 2, 0, "grey");
    AddQuadAt(&plain, 1, 2, 0, "grey");
    scene.meshes = {coloured, plain};
    scene.extras = MesExtras{};
    scene.extras->colours = {{0, SameColour(4, 100, 50, 0)}};

    Draw(scene);
    EXPECT_EQ(At(side / 4, side / 2), (std::vector<int>{100, 50, 0}));
    EXPECT_EQ(At(3 * side / 4, side / 2), (std::vector<int>{204, 204, 204}));

    lit = true;
    Draw(scene);
    std::vector<int> left = At(side / 4, side / 2), right = At(3 * side / 4, side / 2);
    EXPECT_GT(left[0], 105) << Text(left);
    EXPECT_NEAR(left[1] * 2, left[0], 3) << Text(left);
    EXPECT_EQ(left[2], 0) << Text(left);
    EXPECT_TRUE(right[0] == right[1] && right[1] == right[2]) << Text(right);
}

// A texture of two opaque green texels and two see-through red ones across one quad: drawn
// opaque the red shows; masked at 0.5 the see-through half shows the background, and no pixel
// anywhere is more red than green (the hidden texels never show through the filter).
TEST_F(SceneMesaTest, AMaskHidesTheTexelsBelowItsCutoff) {
    TgaHeader header; // two equal rows, so that mid-height no clamped edge blends in
    header.width = 4, header.height = 2, header.depth = 32, header.descriptor = 8;
    std::vector<uint8_t> row = {0, 255, 0, 255, 0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0};
    std::vector<uint8_t> rows = row; // blue, green, red, alpha
    rows.insert(rows.end(), row.begin(), row.end());
    WriteFile("HALF.TGA", BuildTga(header, rows));
    MesScene scene;
    scene.materials = {Matte("half", 1, 1, 1, 1, "HALF")};
    scene.nodes = {{"still", -1}};
    MesMesh mesh;
    mesh.name = "quad";
    AddQuadAt(&mesh, 0, 1, 0, "half");
    scene.meshes = {mesh};
    scene.extras = MesExtras{};
    scene.extras->materials = {{0, mesAlphaOpaque}};

    const int green = 10, red = 21; // pixels between two texels of one colour each
    Draw(scene);
    EXPECT_EQ(At(green, side / 2), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(red, side / 2), (std::vector<int>{255, 0, 0}));

    scene.extras->materials = {{0, mesAlphaMask, 0.5f}};
    Draw(scene);
    EXPECT_EQ(At(green, side / 2), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(At(red, side / 2), (std::vector<int>{0, 0, 0}));
    for (int x = 0; x < side; ++x) {
        std::vector<int> c = At(x, side / 2);
        EXPECT_LE(c[0], c[1]) << x << ": " << Text(c);
    }
}

// Sets an orthographic view that looks down -z from +z, with the depth test on.
void DepthView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
}

// A half see-through red quad in front of a half see-through blue one, each in a mesh of its own,
// over black: drawn far to near the red lies over the blue (0.5 red, 0.25 blue). With the meshes
// in the file the other way round the picture is the same; an opaque green quad behind both,
// last in the file, is drawn before them and shows through both.
TEST_F(SceneMesaTest, BlendedQuadsMixFarToNearWhateverTheirOrderInTheFile) {
    MesScene scene;
    scene.materials = {Matte("red", 1, 0, 0, 0.5f), Matte("blue", 0, 0, 1, 0.5f),
                       Matte("green", 0, 1, 0)};
    scene.nodes = {{"still", -1}};
    MesMesh red, blue, green;
    red.name = "red", blue.name = "blue", green.name = "green";
    AddQuadAt(&red, 0, 1, 0.5f, "red");
    AddQuadAt(&blue, 0, 1, -0.5f, "blue");
    AddQuadAt(&green, 1, 2, -0.9f, "green"); // the right half only
    scene.extras = MesExtras{};
    scene.extras->materials = {{0, mesAlphaBlend}, {1, mesAlphaBlend}};

    std::vector<std::vector<int>> pictures[2];
    for (int order = 0; order < 2; ++order) {
        scene.meshes = order == 0 ? std::vector<MesMesh>{red, blue, green}
                                  : std::vector<MesMesh>{blue, red, green};
        Draw(scene, DepthView);
        for (int x : {side / 4, 3 * side / 4})
            pictures[order].push_back(At(x, side / 2));
    }
    EXPECT_TRUE(Near(pictures[0][0], {128, 0, 64})) << Text(pictures[0][0]);
    EXPECT_TRUE(Near(pictures[0][1], {128, 64, 64})) << Text(pictures[0][1]);
    EXPECT_EQ(pictures[0], pictures[1]);
}

// A quad facing away from the light (its normals point into the screen; it is still wound to
// face the viewer) is lit only by the ambient light; an emissive red adds to it, by its whole
// value where the light adds nothing.
TEST_F(SceneMesaTest, EmissiveBrightensAFaceTheLightMisses) {
    MesScene scene;
    scene.materials = {Matte("grey", 0.4f, 0.4f, 0.4f)};
    scene.nodes = {{"still", -1}};
    MesMesh mesh;
    mesh.name = "quad";
    AddQuadAt(&mesh, 0, 1, 0, "grey");
    for (MeshVertex& v : mesh.vertices)
        v.nz = -1;
    scene.meshes = {mesh};
    lit = true;
    Draw(scene);
    std::vector<int> dark = At(side / 2, side / 2);
    scene.extras = MesExtras{};
    scene.extras->materials = {{0, mesAlphaOpaque, 0.5f, {0.5f, 0, 0}}};
    Draw(scene);
    std::vector<int> glowing = At(side / 2, side / 2);
    EXPECT_TRUE(Near(dark, {26, 26, 26})) << Text(dark); // 0.25 ambient light x 0.4
    EXPECT_TRUE(Near(glowing, {dark[0] + 128, dark[1], dark[2]})) << Text(glowing);
}

// Lit, an unlit group shows its diffuse colour exactly, and an unlit group with vertex colours
// the colours exactly, where a lit one beside them is shaded.
TEST_F(SceneMesaTest, AnUnlitGroupShowsItsExactColour) {
    MesScene scene;
    scene.materials = {Matte("flat", 0.2f, 0.6f, 1.0f), Matte("painted", 0.5f, 0.5f, 0.5f),
                       Matte("shaded", 0.2f, 0.6f, 1.0f)};
    scene.nodes = {{"still", -1}};
    MesMesh flat, painted, shaded;
    flat.name = "flat", painted.name = "painted", shaded.name = "shaded";
    AddQuadAt(&flat, 0, 3, 0, "flat");
    AddQuadAt(&painted, 1, 3, 0, "painted");
    AddQuadAt(&shaded, 2, 3, 0, "shaded");
    scene.meshes = {flat, painted, shaded};
    scene.extras = MesExtras{};
    scene.extras->materials = {{0, mesAlphaOpaque, 0.5f, {0, 0, 0}, mesFlagUnlit},
                               {1, mesAlphaOpaque, 0.5f, {0, 0, 0}, mesFlagUnlit}};
    scene.extras->colours = {{1, SameColour(4, 30, 90, 150)}};
    lit = true;
    Draw(scene);
    EXPECT_EQ(At(side / 6, side / 2), (std::vector<int>{51, 153, 255}));
    EXPECT_EQ(At(side / 2, side / 2), (std::vector<int>{30, 90, 150}));
    EXPECT_NE(At(5 * side / 6, side / 2), (std::vector<int>{51, 153, 255}));
}

// With culling off, as the viewer draws model files, a quad seen from its back is drawn; marked
// one-sided it is not, and the quad after it in the file is drawn both sides again.
TEST_F(SceneMesaTest, AOneSidedGroupsBackIsNotDrawn) {
    MesScene scene;
    scene.materials = {Matte("back", 1, 1, 0), Matte("other", 0, 1, 1)};
    scene.nodes = {{"still", -1}};
    MesMesh mesh;
    mesh.name = "quads";
    AddQuadAt(&mesh, 0, 2, 0, "back");
    AddQuadAt(&mesh, 1, 2, 0, "other");
    for (MesGroup& group : mesh.groups)
        for (std::vector<int32_t>& face : group.faces)
            std::swap(face[1], face[2]); // counter-clockwise on screen: the back faces us
    scene.meshes = {mesh};
    auto twoSided = [] { glDisable(GL_CULL_FACE); };
    Draw(scene, twoSided);
    EXPECT_EQ(At(side / 4, side / 2), (std::vector<int>{255, 255, 0}));
    scene.extras = MesExtras{};
    scene.extras->materials = {{0, mesAlphaOpaque, 0.5f, {0, 0, 0}, mesFlagOneSided}};
    Draw(scene, twoSided);
    EXPECT_EQ(At(side / 4, side / 2), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(At(3 * side / 4, side / 2), (std::vector<int>{0, 255, 255}));
}

// A bar along x from -0.8 to 0.8, 0.2 high, of two quads in "grey" on the root: vertex columns
// at x = -0.8, 0 and 0.8, each a bottom and a top vertex, wound clockwise on screen.
MesScene Bar(const std::vector<std::array<float, 2>>& places) {
    MesScene scene;
    scene.materials = {Matte("grey", 0.8f, 0.8f, 0.8f)};
    scene.nodes = {{"root", -1}, {"turned", 0, {{0, 0, 0}, {0, 0, 0.70710678f, 0.70710678f}}}};
    MesMesh mesh;
    mesh.name = "bar";
    for (const auto& p : places) {
        mesh.vertices.push_back(MeshVertex{0, 0, 0, 0, 1, p[0], p[1], 0});
        mesh.vertexNodes.push_back(0);
    }
    mesh.groups = {{"grey", {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}}}};
    scene.meshes = {mesh};
    return scene;
}

const std::vector<std::array<float, 2>> straight = {{-0.8f, -0.1f}, {-0.8f, 0.1f}, {0, -0.1f},
                                                    {0, 0.1f},      {0.8f, -0.1f}, {0.8f, 0.1f}};

int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int differing = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return differing;
}

// The bar skinned to the root and to a node turned 90 degrees about z: the left column follows
// the root, the right one the turned node, the middle one half each. It is drawn as the same bar
// bent beforehand (the blend worked out by hand) is drawn without a skin: its right end stands
// up at x = 0.
TEST_F(SceneMesaTest, ASkinBentNinetyDegreesMatchesTheBentMesh) {
    MesScene   skinned = Bar(straight);
    SkinRecord skin;
    skin.joints = {{0}, {1}};
    const float weights[3][2] = {{1, 0}, {0.5f, 0.5f}, {0, 1}};
    for (size_t v = 0; v < straight.size(); ++v) {
        SkinVertexRecord record;
        record.place = {straight[v][0], straight[v][1], 0, 0, 0, 1};
        record.joints = {0, 1, 0, 0};
        record.weights = {weights[v / 2][0], weights[v / 2][1], 0, 0};
        skin.vertices.push_back(record);
    }
    skinned.extras = MesExtras{};
    skinned.extras->others = {{mesChunkSkins, SkinChunk({skin})}};
    Draw(skinned);
    std::vector<uint8_t> bent = pixels;

    // Turned 90 degrees about z, (x, y) goes to (-y, x); the middle column takes half of each.
    MesScene prebent = Bar({{-0.8f, -0.1f},
                            {-0.8f, 0.1f},
                            {0.05f, -0.05f},
                            {-0.05f, 0.05f},
                            {0.1f, 0.8f},
                            {-0.1f, 0.8f}});
    Draw(prebent);
    EXPECT_LE(DifferingPixels(bent, pixels), 1);
    EXPECT_EQ(At(side / 2, 7 * side / 8), (std::vector<int>{204, 204, 204})); // the end stands up
    EXPECT_EQ(At(7 * side / 8, side / 2), (std::vector<int>{0, 0, 0}));
    Draw(Bar(straight));
    EXPECT_GT(DifferingPixels(bent, pixels), 20);
}

// The straight bar with one morph target that lifts its right column by 0.6, at weight 1 from the
// file, is drawn as the bar with that column lifted.
TEST_F(SceneMesaTest, AMorphAtWeightOneMatchesItsTarget) {
    MesScene    morphed = Bar(straight);
    MorphRecord morph;
    morph.vertexCount = 6;
    morph.weights = {1.0f};
    morph.positions = std::vector<float>(18, 0.0f);
    morph.positions[13] = morph.positions[16] = 0.6f; // vertices 4 and 5, y
    morphed.extras = MesExtras{};
    morphed.extras->others = {{mesChunkMorphs, MorphChunk({morph})}};
    Draw(morphed);
    std::vector<uint8_t>              lifted = pixels;
    std::vector<std::array<float, 2>> target = straight;
    target[4][1] += 0.6f, target[5][1] += 0.6f;
    Draw(Bar(target));
    EXPECT_EQ(DifferingPixels(lifted, pixels), 0);
    Draw(Bar(straight));
    EXPECT_GT(DifferingPixels(lifted, pixels), 10);
}

// A mesh of three vertices and no face group, drawn as points in their vertex colours: each shows
// at its place in its colour, and nothing else is drawn. Without colours they take the material's
// diffuse colour.
TEST_F(SceneMesaTest, APointCloudShowsItsPointsInTheirColours) {
    MesScene scene;
    scene.materials = {Matte("grey", 0.8f, 0.8f, 0.8f)};
    scene.nodes = {{"root", -1}};
    MesMesh cloud;
    cloud.name = "cloud";
    const float places[3][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
    for (const auto& p : places) {
        cloud.vertices.push_back(MeshVertex{0, 0, 0, 0, 1, p[0], p[1], 0});
        cloud.vertexNodes.push_back(0);
    }
    scene.meshes = {cloud};
    scene.extras = MesExtras{};
    scene.extras->others = {
        {mesChunkPrimitives, PrimitiveChunk({{0, mesPrimitivePoints, 0, {0, 1, 2}}})}};
    scene.extras->colours = {{0, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255}}};
    lit = true; // points are never lit
    Draw(scene);
    const std::vector<int> colours[3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int i = 0; i < 3; ++i) {
        int x = int((places[i][0] + 1) * side / 2), y = int((places[i][1] + 1) * side / 2);
        EXPECT_EQ(At(x, y), colours[i]) << "point " << i;
    }
    EXPECT_EQ(Colours().size(), 3u);
    int drawn = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            drawn += At(x, y) != std::vector<int>{0, 0, 0};
    EXPECT_EQ(drawn, 3 * 2 * 2); // 2 x 2 pixels each: the least size

    scene.extras->colours.clear();
    Draw(scene);
    EXPECT_EQ(Colours(), (std::set<std::vector<int>>{{204, 204, 204}}));
}

} // namespace
