// CViewerApplication: the file list, opening a file (through the import child for models) and
// swapping it in, the view each file opens with, framing, and the background.
#include "viewer/ViewerApplication.h"

#include "anim/KeyFrame.h"
#include "app/FrameWnd.h"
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
    if (files.empty()) {
        failure = "no file to show";
        return false;
    }
    BeginOpen(0, OpenFirst);
    Settle(waitForImports);
    if (shown.scene || opening.active)
        return true;
    failure = failureLine.c_str();
    return false;
}

bool CViewerApplication::OpenFile(size_t index) {
    if (index >= files.size())
        return false;
    BeginOpen(index, OpenStep);
    Settle(waitForImports);
    return shown.scene && shown.index == index;
}

bool CViewerApplication::ReloadShown() {
    const CMeshFrame* before = shown.scene;
    if (!before)
        return false;
    BeginOpen(shown.index, OpenReload);
    Settle(waitForImports);
    return shown.scene != before;
}

void CViewerApplication::BeginOpen(size_t index, OpenPurpose purpose) {
    if (opening.active && opening.file.model)
        imports.Stop();
    opening.active = true;
    opening.index = index, opening.purpose = purpose, opening.file = files[index];
    if (purpose != OpenReload)
        current = index;
    if (opening.file.model)
        imports.Start(opening.file.path, options.animationIndex, purpose == OpenReload);
    loadingTenths = -1;
    frameWanted = true;
}

// A reload keeps the animation time of the scene it replaces, as it is when the new one comes.
bool CViewerApplication::Settle(bool wait) {
    while (opening.active) {
        std::string sceneFile = opening.file.path, animationFile = opening.file.animation;
        std::string problem;
        if (opening.file.model) {
            if (!wait && imports.Busy())
                return false;
            if (!imports.Result(&sceneFile, &animationFile, &problem)) {
                Failed(problem);
                continue;
            }
        }
        bool                        reload = opening.purpose == OpenReload;
        std::vector<TextureProblem> problems;
        ShownScene                  next;
        bool loaded = LoadShownScene(opening.file, opening.index, sceneFile, animationFile,
                                     holdAnimation && !reload ? &holdSeconds : nullptr, &next,
                                     &problem, &problems);
        if (!loaded || reload)
            PrintTextureProblems(problems);
        if (!loaded) {
            Failed(problem);
            continue;
        }
        if (!reload)
            PrintTextureProblems(problems);
        if (reload && animation) {
            next.animation->currentFrame = animation->currentFrame;
            next.animation->Advance(0.0f); // wrapped onto the new animation's loop
        }
        opening.active = false;
        Show(std::move(next), reload);
    }
    return true;
}

// A failure ends the opening, but for a first file with others after it: the next is tried.
void CViewerApplication::Failed(const std::string& problem) {
    opening.active = false;
    if (!opening.file.dropped)
        namedFileFailed = namedFileFailed || opening.purpose != OpenReload;
    switch (opening.purpose) {
    case OpenFirst:
        if (opening.index + 1 < files.size()) {
            std::fprintf(stderr, "vorn-demo: %s\n", problem.c_str());
            BeginOpen(opening.index + 1, OpenFirst);
        } else {
            failureLine = problem; // the caller says it: nothing could be shown
        }
        return;
    case OpenStep:
        std::fprintf(stderr, "vorn-demo: %s\n", problem.c_str());
        return;
    case OpenDrop:
        std::fprintf(stderr, "vorn-demo: %s\n", problem.c_str());
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(opening.index));
        current = shown.index;
        return;
    case OpenReload:
        std::fprintf(stderr,
                     "vorn-demo: %s changed but could not be reloaded: %s; the last good one "
                     "stays shown\n",
                     opening.file.path.c_str(), problem.c_str());
        return;
    }
}

void CViewerApplication::PollLoading() {
    if (!opening.active)
        return;
    Settle(false);
    if (!opening.active && !shown.scene && !failureLine.empty()) {
        std::fprintf(stderr, "vorn-demo: %s\n", failureLine.c_str());
        failureLine.clear();
        PostQuitMessage(1);
    }
}

// The old scene goes with the value it is swapped out into, while the rendering context exists.
void CViewerApplication::Show(ShownScene&& next, bool keepView) {
    scene = nullptr, animation = nullptr;
    shown = std::move(next);
    scene = shown.scene, animation = shown.animation;
    current = shown.index;
    if (titleWindow)
        titleWindow->SetTitle(ViewerWindowTitle(shown.file).c_str());
    warning = shown.warning.empty() ? nullptr : shown.warning.c_str();
    if (warning)
        std::fprintf(stderr, "vorn-demo: warning: %s\n", warning);
    if (!shown.extrasWarning.empty())
        std::fprintf(stderr, "vorn-demo: warning: %s\n", shown.extrasWarning.c_str());
    if (!shown.morphWarning.empty())
        std::fprintf(stderr, "vorn-demo: warning: %s\n", shown.morphWarning.c_str());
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

// A run of a set number of frames that writes pictures draws offscreen (ViewerEntry.cpp), as does
// any run without a display: nobody sees its frames but in pictures, which are smoothed after the
// read-back (Present), so no frame is multisampled. A window that is shown multisamples the frames
// of model files, pictures or not.
void CViewerApplication::Render() {
    bool picturesOnly =
        options.frames > 0 && (!options.screenshot.empty() || !options.record.empty());
    bool shownWindow = !drawnOffscreen && !picturesOnly;
    rasterizer->sceneSamples = ModelDrawn() && shownWindow ? samplesForModels : 0;
    CDemoApplication::Render();
}

// Before the first scene comes, the background of the file being opened. A scene whose triangles
// have no area is not drawn: rounding could still make slivers of them cover a pixel here and
// there.
void CViewerApplication::DrawScene() {
    bool model = ModelDrawn();
    if (model && !options.backgroundSet)
        DrawGradient(gradientTop, gradientBottom);
    if (!scene || !shown.hasArea)
        return;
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

// Opened as a file named after the one shown; one that fails is taken off the list again.
void CViewerApplication::OnDrop(const char* path) {
    if (!path || !*path)
        return;
    // After the file being opened (which is passed over), else after the one shown.
    size_t     place = (opening.active ? opening.index : shown.index) + 1;
    ViewerFile file = MakeViewerFile(path);
    file.dropped = true;
    files.insert(files.begin() + static_cast<std::ptrdiff_t>(place), file);
    BeginOpen(place, shown.scene ? OpenDrop : OpenFirst);
    Settle(waitForImports);
}

bool CViewerApplication::NeedsFrame() const {
    bool moving = !paused && scene && scene->keyFrame && animation && animation->frameCount > 1;
    bool loading =
        opening.active && static_cast<int32_t>(imports.Seconds() * 10.0) != loadingTenths;
    return moving || frameWanted || loading || Dragging();
}

std::string ViewerWindowTitle(const ViewerFile& file) {
    size_t slash = file.path.find_last_of("/\\");
    return (slash == std::string::npos ? file.path : file.path.substr(slash + 1)) + " - Vorn";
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
