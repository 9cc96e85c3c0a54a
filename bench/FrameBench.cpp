// A frame of the demo beside a minimal loop that makes the same OpenGL calls on the same vertex
// arrays and nothing else, both through Mesa on SDL's offscreen driver at 800x600, on the sample
// scene. The demo frame is Update (input, frame rate, animation, pose and deform), Render and
// Present (the overlay's lines, each drawn by GDI and uploaded only when its text changed); the
// minimal frame issues its GL calls straight from the loaded arrays, drawing the overlay lines
// from the textures they stand in. Before timing, both frames are tapped and must call the same
// GL functions in the same order. Reports both times and their ratio demo/minimal.
// The same pair also orbits the camera for 300 frames around a converted model (2CylinderEngine.glb
// from assimp's test models, about 75,000 vertices, framed as --fit frames it) and reports the
// frames per second of both.
#include "app/DemoApplication.h"
#include "app/FrameWnd.h"
#include "gl/EntryPoints.h"
#include "render/Camera.h"
#include "render/Font.h"
#include "render/Rasterizer.h"
#include "resource/Material.h"
#include "resource/Texture.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int32_t width = 800, height = 600;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Taps: every slot of the entry-point table replaced by a function that notes the slot and calls
// the function that was there.
std::vector<int> tapped;

template <int Slot, typename F> struct Tap;
template <int Slot, typename R, typename... A> struct Tap<Slot, R(APIENTRY*)(A...)> {
    static inline R(APIENTRY* next)(A...) = nullptr;
    static R APIENTRY Call(A... args) {
        tapped.push_back(Slot);
        return next(args...);
    }
};

void InstallTaps() {
#define FRAME_TAP(ret, name, params, types)                                                        \
    if (vorn::name) {                                                                              \
        Tap<vorn::GLSlot_##name, vorn::PFN_##name>::next = vorn::name;                             \
        vorn::name = &Tap<vorn::GLSlot_##name, vorn::PFN_##name>::Call;                            \
    }
    VORN_GL_ALL_FUNCTIONS(FRAME_TAP)
#undef FRAME_TAP
}

void RemoveTaps() {
#define FRAME_UNTAP(ret, name, params, types)                                                      \
    if (Tap<vorn::GLSlot_##name, vorn::PFN_##name>::next)                                          \
        vorn::name = Tap<vorn::GLSlot_##name, vorn::PFN_##name>::next;
    VORN_GL_ALL_FUNCTIONS(FRAME_UNTAP)
#undef FRAME_UNTAP
}

// The window: one for the process, since its class can be registered only once; each demo makes
// its own context on it.
FrameWnd* BenchWindow() {
    static FrameWnd* window = nullptr;
    if (!window) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = new FrameWnd;
        if (!window->Create("Vorn Bench", GetModuleHandleA(nullptr), width, height)) {
            delete window;
            window = nullptr;
        }
    }
    return window;
}

// The demo on a scene in folder (the sample by default), as vorn-demo starts it.
struct Demo {
    FrameWnd*        window = nullptr;
    CDemoApplication application;
    std::string      problem;

    bool Start(const std::string& folder = VORN_SAMPLE_DIR, const char* scene = "2.MES",
               const char* animation = "2.KNX", bool fit = false) {
        if (chdir(folder.c_str()) != 0)
            return Fail("the folder " + folder + " is missing");
        application.sceneFile = scene;
        application.animationFile = animation;
        application.fitView = fit;
        window = BenchWindow();
        if (!window)
            return Fail("the window could not be created");
        if (!application.Create(window->GetDeviceContext(), width, height, 16))
            return Fail(application.failure ? application.failure : "the demo could not start");
        return true;
    }
    bool Fail(const std::string& text) {
        problem = text;
        return false;
    }
    ~Demo() { application.Release(); }
};

// Messages that arrived meanwhile, as the message loop handles them between frames.
void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void DemoFrame(CDemoApplication& application) {
    application.Update();
    application.Render();
    application.Present();
}

// The demo's projections: 45 degrees across the height between the rasterizer's clipping
// planes, or one unit per pixel for the overlay.
void Projection(const CRasterizer* perspective) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (perspective) {
        double near = perspective->nearPlane, far = perspective->farPlane;
        double top = std::tan(45.0 * 3.14159265358979 / 360.0) * near;
        double aspect = static_cast<double>(width) / height;
        glFrustum(-top * aspect, top * aspect, -top, top, near, far);
    } else {
        glOrtho(0.0, width, height, 0.0, -1.0, 1.0);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Material(const CMaterial* material) {
    if (material->texture) {
        glBindTexture(GL_TEXTURE_2D, material->texture->textureId);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_MODULATE));
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material->ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material->diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material->specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material->shininess);
}

// One overlay line: the texture that holds it, drawn as one textured quad.
void TextQuad(const CFont& font, int32_t line, float top) {
    float right = static_cast<float>(font.bitmapWidth);
    float bottom = top + static_cast<float>(font.bitmapHeight);
    glBindTexture(GL_TEXTURE_2D, font.lines[line].texture);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(GL_REPLACE));
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, top);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, top);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, bottom);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, bottom);
    glEnd();
}

// The demo frame's GL calls straight from the loaded scene, camera and font.
void MinimalFrame(const CDemoApplication& application, HDC deviceContext) {
    const CCamera& camera = *application.camera;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    Projection(application.rasterizer);
    glLoadIdentity();
    glTranslatef(-camera.panX, -camera.panY, -camera.distance);
    glRotatef(camera.rotationX, 1.0f, 0.0f, 0.0f);
    glRotatef(camera.rotationY, 0.0f, 1.0f, 0.0f);
    glRotatef(camera.rotationZ, 0.0f, 0.0f, 1.0f);
    const CMeshFrame& scene = *application.scene;
    for (int32_t m = 0; m < scene.meshCount; ++m) {
        const CMesh& mesh = scene.meshes[m];
        glInterleavedArrays(GL_T2F_N3F_V3F, 0, mesh.vertices);
        for (int32_t g = 0; g < mesh.faceGroupCount; ++g) {
            const CMeshFace& group = mesh.faceGroups[g];
            Material(group.material);
            glDrawElements(GL_TRIANGLES, group.indexCount, GL_UNSIGNED_INT, group.indices);
        }
    }
    Projection(nullptr);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    TextQuad(*application.font, 0, 0.0f);
    TextQuad(*application.font, 1, 16.0f);
    glDisable(GL_BLEND);
    glPopMatrix();
    glFinish();
    wglSwapBuffers(deviceContext);
}

std::string SlotNames(const std::vector<int>& slots) {
    std::string names;
    for (int slot : slots)
        names += std::string(names.empty() ? "" : " ") + vorn::glSlotNames[slot];
    return names;
}

// Empty when both frames call the same functions in the same order; else both lists. The demo
// draws one frame first, so that its overlay lines stand as drawn.
std::string CompareCalls(Demo& demo) {
    DemoFrame(demo.application);
    InstallTaps();
    tapped.clear();
    DemoFrame(demo.application);
    std::vector<int> demoCalls = tapped;
    tapped.clear();
    MinimalFrame(demo.application, demo.window->GetDeviceContext());
    std::vector<int> minimalCalls = tapped;
    RemoveTaps();
    if (demoCalls == minimalCalls)
        return "";
    return "demo frame: " + SlotNames(demoCalls) + "\nminimal frame: " + SlotNames(minimalCalls);
}

// True when the minimal frame makes the demo frame's GL calls; else both lists on stderr and the
// benchmark skipped.
bool SameCalls(benchmark::State& state, Demo& demo) {
    std::string difference = CompareCalls(demo);
    if (difference.empty())
        return true;
    std::fprintf(stderr, "%s\n", difference.c_str());
    state.SkipWithError("the minimal frame does not make the demo frame's GL calls");
    return false;
}

// One demo frame and one minimal frame, each timed and its seconds added.
void TimeBothFrames(Demo& demo, double* full, double* minimal) {
    auto start = std::chrono::steady_clock::now();
    DemoFrame(demo.application);
    *full += Seconds(start);
    start = std::chrono::steady_clock::now();
    MinimalFrame(demo.application, demo.window->GetDeviceContext());
    *minimal += Seconds(start);
}

// The mean times of both frames over the iterations and their ratio.
void SetFrameCounters(benchmark::State& state, double full, double minimal) {
    double runs = static_cast<double>(state.iterations());
    state.counters["demo_ms"] = 1000 * full / runs;
    state.counters["minimal_ms"] = 1000 * minimal / runs;
    state.counters["demo/minimal"] = full / minimal;
}

void BM_DemoFrame(benchmark::State& state) {
    Demo demo;
    if (!demo.Start()) {
        state.SkipWithError(demo.problem.c_str());
        return;
    }
    if (!SameCalls(state, demo))
        return;
    for (int i = 0; i < 30; ++i) { // the driver compiles its shaders and fills its caches
        DemoFrame(demo.application);
        MinimalFrame(demo.application, demo.window->GetDeviceContext());
    }
    double full = 0, minimal = 0;
    for (auto _ : state) {
        PumpMessages();
        TimeBothFrames(demo, &full, &minimal);
    }
    SetFrameCounters(state, full, minimal);
    state.SetLabel("sample scene, 800x600, Mesa offscreen");
}
BENCHMARK(BM_DemoFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// 2CylinderEngine.glb converted by vorn-tool into folder; false when the model or the converter
// is missing or the conversion fails.
bool ConvertModel(const std::string& folder, std::string* problem) {
    std::string     model;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it("/usr/share/assimp/models", error), end;
         !error && it != end; it.increment(error))
        if (it->path().filename() == "2CylinderEngine.glb")
            model = it->path().string();
    if (model.empty()) {
        *problem = "2CylinderEngine.glb (assimp-testmodels) is missing";
        return false;
    }
    std::filesystem::create_directories(folder);
    std::string command = std::string("'") + VORN_TOOL + "' convert '" + model + "' '" + folder +
                          "' > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        *problem = "vorn-tool convert failed on " + model;
        return false;
    }
    return true;
}

void BM_OrbitFrame(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "vorn-bench-orbit").string();
    std::string problem;
    Demo        demo;
    if (!ConvertModel(folder, &problem) ||
        !demo.Start(folder, "2CylinderEngine.MES", "2CylinderEngine.KNX", true)) {
        state.SkipWithError((problem.empty() ? demo.problem : problem).c_str());
        return;
    }
    if (!SameCalls(state, demo))
        return;
    CCamera& camera = *demo.application.camera;
    float    start = camera.rotationY;
    double   full = 0, minimal = 0;
    int32_t  frame = 0;
    for (auto _ : state) {
        PumpMessages();
        camera.rotationY = start + 1.2f * static_cast<float>(frame++); // once around in 300
        TimeBothFrames(demo, &full, &minimal);
    }
    SetFrameCounters(state, full, minimal);
    double runs = static_cast<double>(state.iterations());
    state.counters["demo_fps"] = runs / full;
    state.counters["minimal_fps"] = runs / minimal;
    int64_t vertices = 0;
    for (int32_t m = 0; m < demo.application.scene->meshCount; ++m)
        vertices += demo.application.scene->meshes[m].vertexCount;
    state.SetLabel("2CylinderEngine.glb converted, " + std::to_string(vertices) +
                   " vertices, camera orbiting, 800x600, Mesa offscreen");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_OrbitFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
