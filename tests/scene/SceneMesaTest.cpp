// A mesh scene drawn for real: Mesa through SDL's offscreen video driver, no X server, pixels
// read back. Quads, each its own face group: textured, moved by their nodes, untextured in their
// colour, and a texture that repeats. Fails (never skips) when no display or context can be had.
#include "MesBuilder.h"

#include "gl/Context.h"
#include "gl/Driver.h"
#include "gl/EntryPoints.h"
#include "io/TgaBuilder.h"
#include "platform/ModuleRegistry.h"
#include "resource/Kernel.h"
#include "resource/Texture.h"
#include "scene/MeshFrame.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

    // Loads the scene, draws it once at its rest pose over black with the engine's texturing and
    // culling, and reads the frame back. before runs first, on the cleared frame.
    void Draw(const MesScene& scene, void (*before)() = nullptr) {
        WriteFile("scene.MES", BuildMes(scene).bytes);
        CMeshFrame frame;
        ASSERT_TRUE(frame.Load("scene.MES"));
        glViewport(0, 0, side, side);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW); // clockwise triangles face the viewer
        if (before)
            before();
        frame.Animate();
        frame.Render();
        glFinish();
        pixels.assign(side * side * 4, 0);
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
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

} // namespace
