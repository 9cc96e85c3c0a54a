// Fuzz target: the mesh scene loader with its materials and textures. The input is the scene
// "2.MES" followed by any texture files ("\n--file:STEEL.TGA\n" and its bytes; FuzzFiles.h);
// textures are uploaded through the recording fake driver, whose checking slots read every pixel
// handed over. What loads must be a consistent model with a consistent registry. The loaders read
// the files from memory (MemoryFiles.h); the folder holds their names.
#include "CheckedGL.h"
#include "FuzzFiles.h"
#include "MemoryFiles.h"
#include "ModelChecks.h"
#include "resource/Kernel.h"
#include "scene/MeshFrame.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    EnterPrivateDirectory(argc, argv);
    CheckMemoryFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<FuzzFile> files = SplitInput(data, size, "2.MES");
    SyncFiles(files, true);
    ServeFromMemory(files);
    // Both ways of uploading colour-mapped textures are taken, by the input's size.
    InstallCheckedGL(size % 2 == 1);
    CMeshFrame* frame = new CMeshFrame;
    if (frame->Load("2.MES")) {
        CheckLoadedFrame(*frame);
        CheckRegistry();
    }
    delete frame;
    CKernel::ReleaseResources();
    ClearCheckedGL();
    ServeFromMemory({});
    return 0;
}
