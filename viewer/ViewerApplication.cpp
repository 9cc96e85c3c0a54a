// CViewerApplication: the file list, opening a file (through the import child for models), the
// view each file opens with, framing, the background and the key handlers.
#include "viewer/ViewerApplication.h"

#include "anim/KeyFrame.h"
#include "gl/EntryPoints.h"
#include "render/Camera.h"
#include "render/Lighting.h"
#include "render/Rasterizer.h"
#include "resource/Kernel.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"
#include "viewer/Import.h"
#include "viewer/PlainTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const double pi = 3.14159265358979323846;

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

// Rows of the rotation that glRotatef(degrees, axis) multiplies by, for one unit axis.
void Rotation(double degrees, int axis, double m[3][3]) {
    double c = std::cos(degrees * pi / 180.0), s = std::sin(degrees * pi / 180.0);
    int    a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
    m[a][a] = c, m[a][b] = -s, m[b][a] = s, m[b][b] = c;
}

void Multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// std::fmin and std::fmax as the C library computes them, inline: the other value where one is not
// a number, else the first where it is strictly smaller (larger), else the second.
inline double Smaller(double a, double b) {
    return b != b ? a : (a < b ? a : b);
}

inline double Larger(double a, double b) {
    return b != b ? a : (a > b ? a : b);
}

// A 3x3 matrix as nine scalars, so that the compiler keeps them in registers.
struct Turn {
    double m00, m01, m02, m10, m11, m12, m20, m21, m22;
    explicit Turn(const double m[3][3])
        : m00(m[0][0]), m01(m[0][1]), m02(m[0][2]), m10(m[1][0]), m11(m[1][1]), m12(m[1][2]),
          m20(m[2][0]), m21(m[2][1]), m22(m[2][2]) {}
    // The matrix times (x, y, z).
    void Of(double x, double y, double z, double* ox, double* oy, double* oz) const {
        *ox = m00 * x + m01 * y + m02 * z;
        *oy = m10 * x + m11 * y + m12 * z;
        *oz = m20 * x + m21 * y + m22 * z;
    }
};

// The points of count vertices turned upright by up and, withCamera, about pivot by turn, added
// to the box lo..hi (which they start when *any is false). One pass in registers, without a test
// per point of whether the box has started.
template <bool withCamera>
void GrowBounds(const MeshVertex* vertices, int32_t count, const double up[3][3],
                const double turn[3][3], const double pivot[3], bool* any, double lo[3],
                double hi[3]) {
    const Turn   a(up), b(turn);
    const double cx = pivot[0], cy = pivot[1], cz = pivot[2];
    auto         point = [&](const MeshVertex& vertex, double* x, double* y, double* z) {
        a.Of(vertex.x, vertex.y, vertex.z, x, y, z);
        if (withCamera)
            b.Of(*x - cx, *y - cy, *z - cz, x, y, z);
    };
    int32_t v = 0;
    double  lx, ly, lz, hx, hy, hz;
    if (*any) {
        lx = lo[0], ly = lo[1], lz = lo[2], hx = hi[0], hy = hi[1], hz = hi[2];
    } else if (count > 0) {
        point(vertices[0], &lx, &ly, &lz);
        hx = lx, hy = ly, hz = lz;
        *any = true;
        v = 1;
    } else {
        return;
    }
    for (; v < count; ++v) {
        double x, y, z;
        point(vertices[v], &x, &y, &z);
        lx = Smaller(lx, x), ly = Smaller(ly, y), lz = Smaller(lz, z);
        hx = Larger(hx, x), hy = Larger(hy, y), hz = Larger(hz, z);
    }
    lo[0] = lx, lo[1] = ly, lo[2] = lz, hi[0] = hx, hi[1] = hy, hi[2] = hz;
}

} // namespace

CViewerApplication::CViewerApplication()
    : current(0), shown(0), paused(false), frameWanted(true), lit(false), showInfo(false),
      snapshotWanted(false), shownModel(false), framed(false), pivot{0.0, 0.0, 0.0} {}

CViewerApplication::~CViewerApplication() {
    CViewerApplication::Release();
}

void CViewerApplication::Release() {
    CDemoApplication::Release();
    for (const Imported& imported : imports)
        RemoveImportFolder(imported.folder);
    imports.clear();
}

bool CViewerApplication::ImportedFiles(const std::string& model, std::string* sceneFile,
                                       std::string* animationFile) const {
    for (const Imported& imported : imports)
        if (imported.model == model) {
            *sceneFile = imported.scene, *animationFile = imported.animation;
            return true;
        }
    return false;
}

bool CViewerApplication::Create(HDC deviceContext, int32_t width, int32_t height,
                                uint16_t bitsPerPixel) {
    warning = nullptr;
    files = options.files;
    holdAnimation = options.holdAnimation;
    holdSeconds = options.atSeconds;
    paused = holdAnimation; // a held pose is a paused one: Space plays on from it
    fitView = false;        // the viewer frames with FrameScene
    if (!CApplication::Create(deviceContext, width, height, bitsPerPixel))
        return false;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string problem;
        if (LoadEntry(files[i], &problem)) {
            current = shown = i;
            return true;
        }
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

// The scene goes before the registry that holds its materials and textures.
void CViewerApplication::ReleaseScene() {
    if (scene)
        delete scene, scene = nullptr;
    if (animation)
        delete animation, animation = nullptr;
    CKernel::ReleaseResources();
}

bool CViewerApplication::LoadEntry(const ViewerFile& file, std::string* problem) {
    ReleaseScene();
    sceneName = file.path, animationName = file.animation;
    if (file.model && !ImportedFiles(file.path, &sceneName, &animationName)) {
        Imported imported;
        imported.model = file.path;
        if (!ImportModel(file.path, options.animationIndex, &imported.folder, &imported.scene,
                         &imported.animation, problem))
            return false;
        imports.push_back(imported);
        sceneName = imported.scene, animationName = imported.animation;
    }
    sceneFile = sceneName.c_str();
    animationFile = animationName.c_str();
    bool loaded = LoadFiles();
    PrintTextureProblems();
    if (!loaded) {
        *problem = file.model ? file.path + ": its converted scene could not be loaded: " + failure
                              : std::string(failure);
        ReleaseScene();
        return false;
    }
    if (!HasArea()) {
        *problem = file.path + ": its triangles have no area, so there is nothing to show";
        ReleaseScene();
        return false;
    }
    if (warning)
        std::fprintf(stderr, "vorn-demo: warning: %s\n", warning);
    DetachPlainTextures(); // lit, a plain colour is not applied twice
    shownModel = file.model;
    lit = options.lit || file.model; // model files open lit, .MES scenes unlit
    framed = file.model || options.fit;
    ResetView(true); // HasArea posed the scene
    frameWanted = true;
    return true;
}

// A file that fails is passed over: the list moves on to it, so that the next step goes past it,
// while the scene shown stays.
bool CViewerApplication::OpenFile(size_t index) {
    if (index >= files.size())
        return false;
    std::string problem;
    if (LoadEntry(files[index], &problem)) {
        current = shown = index;
        return true;
    }
    std::fprintf(stderr, "vorn-demo: %s\n", problem.c_str());
    current = index;
    // The registry cannot hold two scenes, so the one shown is read again from its files.
    std::string again;
    if (!LoadEntry(files[shown], &again))
        std::fprintf(stderr, "vorn-demo: %s\n", again.c_str());
    return false;
}

void CViewerApplication::ResetView(bool posed) {
    if (!camera || !rasterizer)
        return;
    camera->Reset();
    camera->distance = 10.0f; // as CApplication::Create leaves it
    ViewAngles(options.view, shownModel, &camera->rotationX, &camera->rotationY);
    rasterizer->nearPlane = 1.0, rasterizer->farPlane = 5000.0;
    pivot[0] = pivot[1] = pivot[2] = 0.0;
    if (framed) {
        double lo[3], hi[3];
        if (SceneBounds(false, lo, hi, posed))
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
    Rotation(options.upZ ? -90.0 : 0.0, 0, up);
    Rotation(camera->rotationX, 0, x);
    Rotation(camera->rotationY, 1, y);
    Rotation(camera->rotationZ, 2, z);
    Multiply(x, y, xy);
    Multiply(xy, z, turn);
}

// The bounds of the scene as posed now (the animation's current frame), turned upright and, with
// withCamera, about the orbit centre by the camera's rotation. False for a scene without vertices.
bool CViewerApplication::SceneBounds(bool withCamera, double lo[3], double hi[3], bool posed) {
    if (!scene || !camera)
        return false;
    if (!posed)
        scene->Animate();
    double up[3][3], turn[3][3];
    Rotations(up, turn);
    bool any = false;
    for (int32_t i = 0; i < scene->meshCount; ++i) {
        const CMesh& mesh = scene->meshes[i];
        if (withCamera)
            GrowBounds<true>(mesh.vertices, mesh.vertexCount, up, turn, pivot, &any, lo, hi);
        else
            GrowBounds<false>(mesh.vertices, mesh.vertexCount, up, turn, pivot, &any, lo, hi);
    }
    return any;
}

// Whether some triangle of the posed scene covers an area: one whose two edges are not parallel
// (to a millionth of their lengths). A scene of only points and lines shows nothing.
bool CViewerApplication::HasArea() {
    scene->Animate();
    for (int32_t m = 0; m < scene->meshCount; ++m) {
        const CMesh& mesh = scene->meshes[m];
        for (int32_t g = 0; g < mesh.faceGroupCount; ++g) {
            const CMeshFace& group = mesh.faceGroups[g];
            for (int32_t i = 0; i + 2 < group.indexCount; i += 3) {
                const uint32_t* t = group.indices + i;
                if (t[0] >= uint32_t(mesh.vertexCount) || t[1] >= uint32_t(mesh.vertexCount) ||
                    t[2] >= uint32_t(mesh.vertexCount))
                    continue;
                const MeshVertex &a = mesh.vertices[t[0]], &b = mesh.vertices[t[1]],
                                 &c = mesh.vertices[t[2]];
                double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
                double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
                double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                               u[0] * v[1] - u[1] * v[0]};
                double cross = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
                double lengths = (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                                 (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                if (cross > 1e-12 * lengths && cross > 0.0)
                    return true;
            }
        }
    }
    return false;
}

// As CDemoApplication::FitView, from the camera's current direction about the orbit centre: the
// box of the turned scene is centred and its larger projected side covers two thirds of the view.
void CViewerApplication::FrameScene(bool posed) {
    double lo[3], hi[3];
    if (!camera || !rasterizer || !SceneBounds(true, lo, hi, posed))
        return;
    const double tanHalfAngle = std::tan(22.5 * pi / 180.0);
    const double aspect = double(std::max(viewWidth, viewHeight)) /
                          double(std::max(1, std::min(viewWidth, viewHeight)));
    const double filled = 2.0 / 3.0;
    double       half[3], reach = 0.0;
    for (int k = 0; k < 3; ++k) {
        half[k] = 0.5 * (hi[k] - lo[k]);
        reach = std::fmax(reach, std::fmax(std::fabs(lo[k]), std::fabs(hi[k])));
    }
    reach *= std::sqrt(3.0); // the farthest corner of the box from the orbit centre, at most
    double radius = std::sqrt(half[0] * half[0] + half[1] * half[1] + half[2] * half[2]);
    // 45 degrees span the shorter side; the longer one is aspect times wider.
    double halfX = tanHalfAngle * (viewWidth >= viewHeight ? aspect : 1.0);
    double halfY = tanHalfAngle * (viewWidth >= viewHeight ? 1.0 : aspect);
    double front = std::fmax(half[0] / (filled * halfX), half[1] / (filled * halfY));
    front = std::fmax(front, 1e-3 * radius); // a box seen end on keeps the planes apart
    if (!(front > 0.0))
        front = 2.0; // a single point
    camera->panX = static_cast<float>(0.5 * (lo[0] + hi[0]));
    camera->panY = static_cast<float>(0.5 * (lo[1] + hi[1]));
    camera->distance = static_cast<float>(hi[2] + front);
    rasterizer->nearPlane = 0.5 * front;
    rasterizer->farPlane = 2.0 * (double(camera->distance) + reach);
    frameWanted = true;
}

void CViewerApplication::Update() {
    if (scene)
        scene->SetTurnNormals(lit);
    CDemoApplication::Update();
    frameWanted = false;
}

// The default .MES view is exactly the demo's: grey background, culled back faces, no turn.
void CViewerApplication::Render() {
    if (options.backgroundSet)
        glClearColor(options.background[0], options.background[1], options.background[2], 1.0f);
    CApplication::Render();
    if (shownModel && !options.backgroundSet)
        DrawBackground();
    // The orbit centre lies in the upright scene: the turn upright applies to vertices first.
    if (framed)
        glTranslatef(static_cast<float>(-pivot[0]), static_cast<float>(-pivot[1]),
                     static_cast<float>(-pivot[2]));
    if (options.upZ)
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    if (shownModel)
        glDisable(GL_CULL_FACE);
    if (lit)
        BeginLighting(shownModel);
    scene->Render();
    if (lit)
        EndLighting();
    if (shownModel)
        glEnable(GL_CULL_FACE);
}

// A quad over the whole view behind everything, its colour running from top to bottom.
void CViewerApplication::DrawBackground() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE); // model files are drawn without culling, and Render restores it
    glBegin(GL_QUADS);
    glColor3f(gradientBottom[0], gradientBottom[1], gradientBottom[2]);
    glVertex2f(-1.0f, -1.0f);
    glVertex2f(1.0f, -1.0f);
    glColor3f(gradientTop[0], gradientTop[1], gradientTop[2]);
    glVertex2f(1.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void CViewerApplication::OnKey(int virtualKey) {
    switch (virtualKey) {
    case VK_NEXT:
    case 'N':
        StepFile(1);
        break;
    case VK_PRIOR:
    case 'P':
        StepFile(files.size() - 1);
        break;
    case 'F':
        FrameScene();
        break;
    case 'R':
        ResetView();
        break;
    default:
        OnPlaybackKey(virtualKey);
        break;
    }
}

// The file steps away in the list, wrapping round; nothing with only one file.
void CViewerApplication::StepFile(size_t step) {
    if (files.size() > 1)
        OpenFile((current + step) % files.size());
}

void CViewerApplication::OnWheel(int delta) {
    Zoom(delta);
    frameWanted = true;
}

void CViewerApplication::OnDrop(const char* path) {
    if (!path || !*path)
        return;
    size_t place = shown + 1;
    files.insert(files.begin() + static_cast<std::ptrdiff_t>(place), MakeViewerFile(path));
    if (shown < current)
        ++current;
    if (!OpenFile(place)) {
        files.erase(files.begin() + static_cast<std::ptrdiff_t>(place));
        current = shown;
    }
}

bool CViewerApplication::NeedsFrame() const {
    return !paused || frameWanted || Dragging();
}

void PrintTextureProblems() {
    for (const TextureProblem& problem : CKernel::textureProblems) {
        if (problem.places.empty())
            std::fprintf(stderr, "vorn-demo: warning: texture \"%s\": %s\n", problem.name.c_str(),
                         problem.reason.c_str());
        else
            std::fprintf(stderr, "vorn-demo: warning: texture \"%s\" (looked in %s): %s\n",
                         problem.name.c_str(), problem.places.c_str(), problem.reason.c_str());
    }
}
