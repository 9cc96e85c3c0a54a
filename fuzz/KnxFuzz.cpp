// Fuzz target: the keyframe loader. The input is one .KNX file; what loads must hold one track of
// frameCount keys per node with parents before children, and its clock must stay in range.
#include "FuzzFiles.h"
#include "ModelChecks.h"
#include "anim/KeyFrame.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    EnterPrivateDirectory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFile("2.KNX", data, size);
    CKeyFrame* animation = new CKeyFrame;
    if (animation->Load("2.KNX")) {
        CheckLoadedAnimation(*animation);
        for (float elapsed : {0.0f, 0.05f, 0.1f, 0.5f, 0.1f}) {
            animation->Advance(elapsed);
            float frame = animation->currentFrame;
            FUZZ_CHECK(frame >= 0.0f);
            FUZZ_CHECK(animation->frameCount < 2
                           ? frame == 0.0f
                           : frame < static_cast<float>(animation->frameCount));
        }
    }
    delete animation;
    return 0;
}
