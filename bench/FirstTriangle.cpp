// vorn_first_triangle [--screenshot FILE.png]: the least a program of ours does to show a first
// frame: the same 800x600 window and rendering context as vorn-demo (platform layer, driver
// library, pixel format), one triangle, one swap, and optionally the same screenshot. The start-up
// benchmark times it as the floor that the driver sets. No scene, font, overlay or timer.
#include "app/FrameWnd.h"
#include "app/Screenshot.h"
#include "gl/Context.h"
#include "gl/Driver.h"
#include "gl/EntryPoints.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const int32_t width = 800, height = 600;

void DrawTriangle() {
    glViewport(0, 0, width, height);
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glColor3f(1.0f, 0.5f, 0.0f);
    glVertex2f(-0.5f, -0.5f);
    glVertex2f(0.5f, -0.5f);
    glVertex2f(0.0f, 0.5f);
    glEnd();
    glFinish();
}

} // namespace

int main(int argc, char** argv) {
    const char* screenshot = argc == 3 && !std::strcmp(argv[1], "--screenshot") ? argv[2] : nullptr;
    if (argc != 1 && !screenshot) {
        std::fprintf(stderr, "usage: vorn_first_triangle [--screenshot FILE.png]\n");
        return 2;
    }
    FrameWnd window;
    if (!window.Create("Vorn First Triangle", GetModuleHandleA(nullptr), width, height) ||
        !LoadGLDriver(0)) {
        std::fprintf(stderr, "vorn_first_triangle: no window or no driver library\n");
        return 1;
    }
    HGLRC context = CreateGLContext(window.GetDeviceContext());
    if (!context) {
        std::fprintf(stderr, "vorn_first_triangle: no rendering context\n");
        return 1;
    }
    DrawTriangle();
    std::vector<uint8_t> pixels;
    if (screenshot) {
        pixels.resize(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    wglSwapBuffers(window.GetDeviceContext());
    DeleteGLContext(context);
    FreeGLDriver();
    window.Release();
    if (screenshot && !WriteScreenshot(screenshot, width, height, pixels.data())) {
        std::fprintf(stderr, "vorn_first_triangle: %s could not be written\n", screenshot);
        return 1;
    }
    return 0;
}
