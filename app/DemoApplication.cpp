// CDemoApplication: loading the scene and its animation, the per-frame clock and pose, drawing,
// and the teardown.
#include "app/DemoApplication.h"

#include "anim/KeyFrame.h"
#include "core/AppTimer.h"
#include "render/Camera.h"
#include "render/Rasterizer.h"
#include "scene/Mesh.h"
#include "scene/MeshFrame.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

double CDemoApplication::lastAnimationTime = 0.0;

CDemoApplication::CDemoApplication()
    : scene(nullptr), animation(nullptr), sceneFile("2.MES"), animationFile("2.KNX"),
      holdAnimation(false), holdSeconds(0.0f), fitView(false), warning(nullptr) {}

CDemoApplication::~CDemoApplication() {
    CDemoApplication::Release();
}

// The scene goes before the registry that holds its materials and textures, and before the
// rendering context; it points at the animation, so it goes first.
void CDemoApplication::Release() {
    if (scene) {
        delete scene;
        scene = nullptr;
    }
    if (animation) {
        delete animation;
        animation = nullptr;
    }
    CApplication::Release();
}

bool CDemoApplication::Create(HDC deviceContext, int32_t width, int32_t height,
                              uint16_t bitsPerPixel) {
    warning = nullptr;
    if (!CApplication::Create(deviceContext, width, height, bitsPerPixel))
        return false;
    return LoadFiles();
}

bool CDemoApplication::LoadFiles() {
    warning = nullptr;
    scene = new (std::nothrow) CMeshFrame();
    if (!scene) {
        failure = "out of memory for the scene";
        return false;
    }
    if (!scene->Load(sceneFile))
        return FileFailed(sceneFile, "mesh scene");

    animation = new (std::nothrow) CKeyFrame();
    if (!animation) {
        failure = "out of memory for the animation";
        return false;
    }
    if (!animation->Load(animationFile))
        return FileFailed(animationFile, "keyframe animation");

    if (!scene->SetKeyFrame(animation)) {
        warningText = std::string(animationFile) + " (" + std::to_string(animation->nodeCount) +
                      " tracks of " + std::to_string(animation->frameCount) +
                      " frames) does not have one track with keys for each of the " +
                      std::to_string(scene->nodeCount) + " nodes of " + sceneFile +
                      ", so the scene stays at its rest pose";
        warning = warningText.c_str();
    }
    if (holdAnimation)
        PoseAnimationAt(holdSeconds);
    if (fitView)
        FitView();
    return true;
}

// A file that the engine refused: whether it could not be opened (with the system's reason) or
// was opened and found wanting. Always false.
bool CDemoApplication::FileFailed(const char* fileName, const char* kind) {
    errno = 0;
    std::FILE* file = std::fopen(fileName, "rb");
    if (!file) {
        const char* reason = errno != 0 ? std::strerror(errno) : "unknown error";
        failureText = std::string(fileName) + " could not be opened: " + reason;
    } else {
        std::fclose(file);
        failureText = std::string(fileName) + " is not a valid " + kind +
                      " (vorn-tool validate names the problem)";
    }
    failure = failureText.c_str();
    return false;
}

// Computed in double so that large times still land on the right frame of the loop; Advance(0)
// then keeps the stored float inside [0, frameCount - 1) and puts short animations at 0.
void CDemoApplication::PoseAnimationAt(float seconds) {
    if (!animation)
        return;
    double   frames = static_cast<double>(seconds) * animation->framesPerSecond;
    uint32_t count = animation->frameCount;
    if (count > 1) {
        double n = static_cast<double>(count - 1);
        frames -= std::trunc(frames / n) * n;
    }
    animation->currentFrame = static_cast<float>(frames);
    animation->Advance(0.0f);
}

// The view is the rasterizer's perspective: 45 degrees tall and the longer side's ratio to the
// shorter wide. The camera looks down -z at the origin from (panX, panY, distance), without
// rotation at start-up; the box's front face is put where its larger projected side covers two
// thirds of the view. The near plane lies halfway to that face; the far plane lies twice as far
// as any point of the box can be once the camera turns it about the origin.
void CDemoApplication::FitView() {
    const double tanHalfAngle = std::tan(22.5 * 3.14159265358979 / 180.0);
    const double aspect = double(std::max(viewWidth, viewHeight)) /
                          double(std::max(1, std::min(viewWidth, viewHeight)));
    const double filled = 2.0 / 3.0;
    CKeyFrame*   attached = scene->keyFrame;
    scene->keyFrame = nullptr; // the rest pose
    scene->Animate();
    scene->keyFrame = attached;
    Vector3 lo = {0, 0, 0}, hi = {0, 0, 0};
    bool    any = false;
    for (int32_t m = 0; m < scene->meshCount; ++m) {
        const CMesh& mesh = scene->meshes[m];
        for (int32_t v = 0; v < mesh.vertexCount; ++v) {
            const MeshVertex& p = mesh.vertices[v];
            lo = any ? Vector3{std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)}
                     : Vector3{p.x, p.y, p.z};
            hi = any ? Vector3{std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)}
                     : Vector3{p.x, p.y, p.z};
            any = true;
        }
    }
    if (!any || !camera || !rasterizer)
        return;
    double halfWidth = 0.5 * (double(hi.x) - lo.x), halfHeight = 0.5 * (double(hi.y) - lo.y);
    double halfDepth = 0.5 * (double(hi.z) - lo.z);
    double radius =
        std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight + halfDepth * halfDepth);
    double halfX = tanHalfAngle * aspect, halfY = tanHalfAngle;
    double front = std::fmax(halfWidth / (filled * halfX), halfHeight / (filled * halfY));
    front = std::fmax(front, 1e-3 * radius); // a box seen end on keeps the planes apart
    if (!(front > 0.0))
        front = 2.0;    // a single point
    double reach = 0.0; // the farthest corner from the origin
    for (double x : {double(lo.x), double(hi.x)})
        for (double y : {double(lo.y), double(hi.y)})
            for (double z : {double(lo.z), double(hi.z)})
                reach = std::fmax(reach, std::sqrt(x * x + y * y + z * z));
    camera->panX = static_cast<float>(0.5 * (double(lo.x) + hi.x));
    camera->panY = static_cast<float>(0.5 * (double(lo.y) + hi.y));
    camera->distance = static_cast<float>(double(hi.z) + front);
    rasterizer->nearPlane = 0.5 * front;
    rasterizer->farPlane = 2.0 * (double(camera->distance) + reach);
}

// The first frame sees the time since the clock's first use (the timer start in Create) as
// elapsed; the animation clock's 0.1 s limit per step bounds it.
void CDemoApplication::Update() {
    CApplication::Update();
    double now = AppTimerSeconds(TimerAbsoluteTime);
    if (!holdAnimation)
        animation->Advance(static_cast<float>(now - lastAnimationTime));
    scene->Animate();
    lastAnimationTime = now;
}

void CDemoApplication::Render() {
    CApplication::Render();
    scene->Render();
}
