// CViewerApplication: the file list, opening a file (through the import child for models) and
// swapping it in, the view each file opens with, framing, and the background.
#include "viewer/ViewerApplication.h"

#include "anim/KeyFrame.h"
#include "math/Turn.h"
#include "render/Camera.h"
#include "render/Framing.h"
#include "render/Rasterizer.h"
#include "render/SceneView.h"
#include "scene/MeshFrame.h"
#include "scene/SceneBounds.h"

#include <cstdio>

namespace {

// The gradient behind model files: light at the top, dark at the bottom, blue-grey, so that
// black, white and any mid colour each stand out from most of it.
const float gradientTop[3] = {0.62f, 0.67f, 0.74f};
const float gradientBottom[3] = {0.16f, 0.17f, 0.20f};

// The camera's start angles (degrees about x, then y) for each view; a model file without --view
// opens from three quarters: turned 30 degrees about the up axis, looking 20 degrees down.
void ViewAngles(ViewerView view, bool model, float* aboutX, float* aboutY) {
    switch (view) {
    case ViewerViewFront:
        *aboutX = 0.0f, *aboutY = 0.0f;
        return;
    case ViewerViewTop:
        *aboutX = 90.0f, *aboutY = 0.0f;
        return;
    case ViewerViewSide:
        *aboutX = 0.0f, *aboutY = -90.0f;
        return;
    case ViewerViewIso:
        *aboutX = 35.264f, *aboutY = -45.0f;
        return;
    case ViewerViewDefault:
        break;
    }
    *aboutX = model ? 20.0f : 0.0f;
    *aboutY = model ? -30.0f : 0.0f;
}

} // namespace

CViewerApplication::CViewerApplication() = default;

CViewerApplication::~CViewerApplication() {
    CViewerApplication::Release();
}

// The base's scene and animation are the shown scene's: they go with it, before the registry
// and the rendering context.
void CViewerApplication::Release() {
    scene = nullptr, animation = nullptr;
    shown = ShownScene();
    imports.Clear();
    CDemoApplication::Release();
}

bool CViewerApplication::LoadScene() {
    files = options.files;
    holdAnimation = options.holdAnimation;
    holdSeconds = options.atSeconds;
    paused = holdAnimation; // a held pose is a paused one: Space plays on from it
    fitView = false;        // the viewer frames with FrameScene
    overlayShown = !options.hideOverlay;
    if (options.backgroundSet)
        SetClearColour(options.background);
    for (size_t i = 0; i < files.size(); ++i) {
        std::string problem;
        if (Open(i, &problem))
            return true;
        if (i + 1 == files.size()) {
            failureLine = problem;
            failure = failureLine.c_str();
            return false;
        }
        std::fprintf(stderr, "vorn-demo: %s\n", problem.c_str());
    }
    failure = "no file to show";
    return false;
}

bool CViewerApplication::OpenFile(size_t index) {
    std::string problem;
    if (Open(index, &problem))
        return true;
    std::fprintf(stderr, "vorn-demo: %s\n", problem.c_str());
    return false;
}

// A file that fails is passed over: the list moves on to it, so that the next step goes past it,
// while the scene shown stays.
bool CViewerApplication::Open(size_t index, std::string* problem) {
    if (index >= files.size())
        return (*problem = "no such file in the list"), false;
    std::vector<TextureProblem> problems;
    ShownScene                  next;
    bool                        loaded =
        LoadShownScene(files[index], index, options.animationIndex, false,
                       holdAnimation ? &holdSeconds : nullptr, &imports, &next, problem, &problems);
    PrintTextureProblems(problems);
    if (!loaded) {
        current = index;
        return false;
    }
    Show(std::move(next), false);
    return true;
}

bool CViewerApplication::ReloadShown(std::string* problem) {
    if (!shown.scene)
        return false;
    float                       time = animation ? animation->currentFrame : 0.0f;
    std::vector<TextureProblem> problems;
    ShownScene                  next;
    if (!LoadShownScene(shown.file, shown.index, options.animationIndex, true, nullptr, &imports,
                        &next, problem, &problems))
        return false;
    PrintTextureProblems(problems);
    next.animation->currentFrame = time;
    next.animation->Advance(0.0f); // wrapped onto the new animation's loop
    Show(std::move(next), true);
    return true;
}

// The old scene goes with the value it is swapped out into, while the rendering context exists.
void CViewerApplication::Show(ShownScene&& next, bool keepView) {
    scene = nullptr, animation = nullptr;
    shown = std::move(next);
    scene = shown.scene, animation = shown.animation;
    current = shown.index;
    warning = shown.warning.empty() ? nullptr : shown.warning.c_str();
    if (warning)
        std::fprintf(stderr, "vorn-demo: warning: %s\n", warning);
    if (!shown.hasArea)
        std::fprintf(stderr,
                     "vorn-demo: %s: its triangles have no area, so there is nothing to draw\n",
                     shown.file.path.c_str());
    frameWanted = true;
    if (keepView)
        return;
    lit = options.lit || shown.file.model; // model files open lit, .MES scenes unlit
    framed = shown.file.model || options.fit;
    overlayDepthTest = !framed; // close to a framed scene the text stays on top
    ResetView(true);            // the load posed the scene
}

void CViewerApplication::ResetView(bool posed) {
    if (!camera || !rasterizer)
        return;
    camera->Reset();
    camera->distance = 10.0f; // as CApplication::Create leaves it
    ViewAngles(options.view, shown.file.model, &camera->rotationX, &camera->rotationY);
    rasterizer->nearPlane = 1.0, rasterizer->farPlane = 5000.0;
    pivot[0] = pivot[1] = pivot[2] = 0.0;
    if (framed) {
        double lo[3], hi[3];
        if (ViewBounds(false, lo, hi, posed))
            for (int i = 0; i < 3; ++i)
                pivot[i] = 0.5 * (lo[i] + hi[i]);
        FrameScene(true);
    }
    frameWanted = true;
}

// The model's turn for its up axis (+Z up is -90 degrees about x), and the camera's turn: about
// z, then y, then x, as CCamera::Apply.
void CViewerApplication::Rotations(double up[3][3], double turn[3][3]) const {
    double x[3][3], y[3][3], z[3][3], xy[3][3];
    TurnAboutAxis(options.upZ ? -90.0 : 0.0, 0, up);
    TurnAboutAxis(camera->rotationX, 0, x);
    TurnAboutAxis(camera->rotationY, 1, y);
    TurnAboutAxis(camera->rotationZ, 2, z);
    TurnProduct(x, y, xy);
    TurnProduct(xy, z, turn);
}

// The bounds of the scene as posed now (the animation's current frame), turned upright and, with
// withCamera, about the orbit centre by the camera's rotation. False for a scene without vertices.
bool CViewerApplication::ViewBounds(bool withCamera, double lo[3], double hi[3], bool posed) {
    if (!scene || !camera)
        return false;
    if (!posed)
        scene->Animate();
    double up[3][3], turn[3][3];
    Rotations(up, turn);
    return SceneBounds(*scene, up, withCamera ? pivot : nullptr, withCamera ? turn : nullptr, lo,
                       hi);
}

// From the camera's current direction about the orbit centre.
void CViewerApplication::FrameScene(bool posed) {
    double lo[3], hi[3];
    if (!camera || !rasterizer || !ViewBounds(true, lo, hi, posed))
        return;
    FrameBox(lo, hi, viewWidth, viewHeight, camera, rasterizer);
    frameWanted = true;
}

void CViewerApplication::Update() {
    if (scene)
        scene->SetTurnNormals(lit);
    CDemoApplication::Update();
    frameWanted = false;
}

void CViewerApplication::DrawScene() {
    if (!scene)
        return;
    if (shown.file.model && !options.backgroundSet)
        DrawGradient(gradientTop, gradientBottom);
    SceneView view;
    if (framed)
        for (int i = 0; i < 3; ++i)
            view.centre[i] = pivot[i];
    view.upZ = options.upZ;
    view.twoSided = shown.file.model;
    view.lit = lit;
    BeginSceneView(view);
    CDemoApplication::DrawScene();
    EndSceneView(view);
}

// The file steps away in the list, wrapping round; nothing with only one file.
void CViewerApplication::StepFile(size_t step) {
    if (files.size() > 1)
        OpenFile((current + step) % files.size());
}

void CViewerApplication::NextFile() {
    StepFile(1);
}

void CViewerApplication::PreviousFile() {
    StepFile(files.size() - 1);
}

void CViewerApplication::OnDrop(const char* path) {
    if (!path || !*path)
        return;
    size_t place = shown.index + 1;
    files.insert(files.begin() + static_cast<std::ptrdiff_t>(place), MakeViewerFile(path));
    if (shown.index < current)
        ++current;
    if (!OpenFile(place)) {
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(place));
        current = shown.index;
    }
}

bool CViewerApplication::NeedsFrame() const {
    return !paused || frameWanted || Dragging();
}

void PrintTextureProblems(const std::vector<TextureProblem>& problems) {
    for (const TextureProblem& problem : problems) {
        if (problem.places.empty())
            std::fprintf(stderr, "vorn-demo: warning: texture \"%s\": %s\n", problem.name.c_str(),
                         problem.reason.c_str());
        else
            std::fprintf(stderr, "vorn-demo: warning: texture \"%s\" (looked in %s): %s\n",
                         problem.name.c_str(), problem.places.c_str(), problem.reason.c_str());
    }
}
