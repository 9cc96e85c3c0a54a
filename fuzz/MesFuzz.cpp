// Fuzz target: the mesh scene loader with its materials and textures, and the extras block after
// the scene. The input is the scene "2.MES" followed by any texture files ("\n--file:STEEL.TGA\n"
// and its bytes; FuzzFiles.h); textures are uploaded through the recording fake driver, whose
// checking slots read every pixel handed over. What loads must be a consistent model with a
// consistent registry, and a refused block must leave it as loaded. The loaders read the files
// from memory (SceneInput.h).
#include "ModelChecks.h"
#include "SceneInput.h"
#include "scene/MeshFrame.h"
#include "scene/SceneExtras.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    StartSceneTarget(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BeginSceneInput(data, size);
    CMeshFrame* frame = new CMeshFrame;
    if (frame->Load("2.MES")) {
        CheckLoadedFrame(*frame);
        CheckRegistry();
        CheckLoadedExtras(*frame, LoadSceneExtras(frame, "2.MES"));
    }
    delete frame;
    EndSceneInput();
    return 0;
}
