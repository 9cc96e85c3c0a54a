// CDemoApplication: loading the scene and its animation, the per-frame clock and pose, drawing,
// and the teardown.
#include "app/DemoApplication.h"

#include "anim/KeyFrame.h"
#include "core/AppTimer.h"
#include "render/Framing.h"
#include "scene/MeshFrame.h"
#include "scene/SceneBounds.h"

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
    return LoadScene();
}

bool CDemoApplication::LoadScene() {
    return LoadFiles();
}

bool CDemoApplication::LoadFiles() {
    warning = nullptr;
    if (!LoadSceneFiles(sceneFile, animationFile, &scene, &animation, &failureText, &warningText)) {
        failure = failureText.c_str();
        return false;
    }
    if (!warningText.empty())
        warning = warningText.c_str();
    if (holdAnimation)
        PoseAnimationAt(holdSeconds);
    if (fitView)
        FitView();
    return true;
}

namespace {

// A file that the engine refused: whether it could not be opened (with the system's reason) or
// was opened and found wanting. Always false.
bool FileFailed(const std::string& fileName, const char* kind, std::string* failure) {
    errno = 0;
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) {
        const char* reason = errno != 0 ? std::strerror(errno) : "unknown error";
        *failure = fileName + " could not be opened: " + reason;
    } else {
        std::fclose(file);
        *failure = fileName + " is not a valid " + kind + " (vorn-tool validate names the problem)";
    }
    return false;
}

} // namespace

bool LoadSceneFiles(const std::string& sceneFile, const std::string& animationFile,
                    CMeshFrame** scene, CKeyFrame** animation, std::string* failure,
                    std::string* warning) {
    warning->clear();
    *scene = new (std::nothrow) CMeshFrame();
    if (!*scene)
        return (*failure = "out of memory for the scene"), false;
    if (!(*scene)->Load(sceneFile.c_str()))
        return FileFailed(sceneFile, "mesh scene", failure);

    *animation = new (std::nothrow) CKeyFrame();
    if (!*animation)
        return (*failure = "out of memory for the animation"), false;
    if (!(*animation)->Load(animationFile.c_str()))
        return FileFailed(animationFile, "keyframe animation", failure);

    if (!(*scene)->SetKeyFrame(*animation))
        *warning = animationFile + " (" + std::to_string((*animation)->nodeCount) + " tracks of " +
                   std::to_string((*animation)->frameCount) +
                   " frames) does not have one track with keys for each of the " +
                   std::to_string((*scene)->nodeCount) + " nodes of " + sceneFile +
                   ", so the scene stays at its rest pose";
    return true;
}

void CDemoApplication::PoseAnimationAt(float seconds) {
    PoseKeyFrameAt(animation, seconds);
}

// Computed in double so that large times still land on the right frame of the loop; Advance(0)
// then keeps the stored float inside [0, frameCount - 1) and puts short animations at 0.
void PoseKeyFrameAt(CKeyFrame* animation, float seconds) {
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

// The box of the scene at its rest pose, seen without rotation, framed about the origin.
void CDemoApplication::FitView() {
    if (!scene || !camera || !rasterizer)
        return;
    CKeyFrame* attached = scene->keyFrame;
    scene->keyFrame = nullptr; // the rest pose
    scene->Animate();
    scene->keyFrame = attached;
    double lo[3], hi[3];
    if (SceneBounds(*scene, nullptr, nullptr, nullptr, lo, hi))
        FrameBox(lo, hi, viewWidth, viewHeight, camera, rasterizer);
}

// The first frame sees the time since the clock's first use (the timer start in Create) as
// elapsed; the animation clock's 0.1 s limit per step bounds it.
void CDemoApplication::Update() {
    CApplication::Update();
    double now = AppTimerSeconds(TimerAbsoluteTime);
    if (!holdAnimation && animation)
        animation->Advance(static_cast<float>(now - lastAnimationTime));
    if (scene)
        scene->Animate();
    lastAnimationTime = now;
}

void CDemoApplication::Render() {
    CApplication::Render();
    DrawScene();
}

void CDemoApplication::DrawScene() {
    if (scene)
        scene->Render();
}
