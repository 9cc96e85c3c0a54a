// Fuzz target: the whole scene path of the viewer. The input is the scene "2.MES" followed by any
// further files, normally "2.KNX" and the textures (FuzzFiles.h). The scene is loaded with its
// extras block, the animation loaded and attached, and several frames are animated and drawn
// through the recording fake driver, whose checking slots read every vertex, colour, index,
// material and pixel handed over. The loaders read the files from memory (SceneInput.h).
#include "CheckedGL.h"
#include "ModelChecks.h"
#include "SceneInput.h"
#include "anim/KeyFrame.h"
#include "scene/MeshFrame.h"
#include "scene/SceneExtras.h"

namespace {

const float frameTimes[] = {0.0f, 0.033f, 0.1f, 0.25f, 0.016f, 0.1f, 0.1f, 0.05f};

void Play(CMeshFrame* frame, CKeyFrame* animation) {
    CheckDrawsOf(frame);
    for (float elapsed : frameTimes) {
        if (animation)
            animation->Advance(elapsed);
        frame->Animate();
        frame->Render();
        ClearCheckedGL();
    }
    CheckDrawsOf(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartSceneTarget(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginSceneInput(data, size);
    CMeshFrame* frame = new CMeshFrame;
    CKeyFrame*  animation = new CKeyFrame;
    if (frame->Load("2.MES")) {
        CheckLoadedFrame(*frame);
        CheckLoadedExtras(*frame, LoadSceneExtras(frame, "2.MES"));
        // The demo poses from the rest poses; with an animation that fits, the keys drive.
        Play(frame, nullptr);
        if (animation->Load("2.KNX") && frame->SetKeyFrame(animation)) {
            CheckLoadedAnimation(*animation);
            Play(frame, animation);
        }
    }
    delete frame;
    delete animation;
    EndSceneInput();
    return 0;
}
