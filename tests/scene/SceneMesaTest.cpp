// A mesh scene drawn for real: Mesa through SDL's offscreen video driver, no X server, pixels
// read back. Two quads, each its own face group with its own texture; the second quad's vertices
// follow a node whose rest pose moves them into the right half. Fails (never skips) when no
// display or context can be had.
#include "MesBuilder.h"

#include "gl/Context.h"
#include "gl/Driver.h"
#include "gl/EntryPoints.h"
#include "io/TgaBuilder.h"
#include "platform/ModuleRegistry.h"
#include "resource/Kernel.h"
#include "scene/MeshFrame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

const int side = 32;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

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

TEST(SceneMesaTest, TexturedFaceGroupsDrawWhereTheirNodesPutThem) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto home = std::filesystem::current_path();
    char pattern[] = "/tmp/vorn-scene-mesa-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::filesystem::current_path(pattern);

    // Red and blue 1x1 textures (TGA pixels are blue, green, red).
    WriteFile("RED.TGA", BuildTga(TgaHeader{}, {0, 0, 255}));
    WriteFile("BLUE.TGA", BuildTga(TgaHeader{}, {255, 0, 0}));
    MesScene scene;
    scene.materials = {{"left", "RED"}, {"right", "BLUE"}};
    scene.nodes = {{"still", -1}, {"moved", -1, {{1, 0, 0}, {0, 0, 0, 1}}}};
    MesMesh mesh;
    mesh.name = "quads";
    AddQuad(&mesh, 0, "left");
    AddQuad(&mesh, 1, "right");
    scene.meshes = {mesh};
    WriteFile("scene.MES", BuildMes(scene).bytes);

    PlatformCaptureMessageBoxes(true);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &TestWindowProc;
    windowClass.lpszClassName = "SCENETEST";
    RegisterClassA(&windowClass);
    ASSERT_EQ(LoadGLDriver(0), 1);
    HWND window = CreateWindowExA(0, "SCENETEST", "Vorn scene test", WS_POPUP, 0, 0, side, side,
                                  nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr) << "no display: SDL's offscreen video driver could not start";
    HDC   deviceContext = GetDC(window);
    HGLRC context = CreateGLContext(deviceContext);
    ASSERT_NE(context, nullptr) << "no OpenGL context through Mesa";

    std::vector<uint8_t> pixels(side * side * 4, 0);
    {
        CMeshFrame frame;
        ASSERT_TRUE(frame.Load("scene.MES"));
        glViewport(0, 0, side, side);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CW); // clockwise triangles face the viewer
        frame.Animate();
        frame.Render();
        glFinish();
        glReadPixels(0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    CKernel::ReleaseResources(); // the textures go while the context is current
    auto at = [&](int x, int y) {
        const uint8_t* p = &pixels[(y * side + x) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(side / 4, side / 2), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(at(3 * side / 4, side / 2), (std::vector<int>{0, 0, 255}));

    DeleteGLContext(context);
    FreeGLDriver();
    ReleaseDC(window, deviceContext);
    DestroyWindow(window);
    EXPECT_TRUE(PlatformMessageBoxes().empty());
    std::filesystem::current_path(home);
    std::filesystem::remove_all(pattern);
}

} // namespace
