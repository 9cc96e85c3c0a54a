// Per-input set-up and teardown of the scene targets.
#include "SceneInput.h"

#include "CheckedGL.h"
#include "FuzzFiles.h"
#include "MemoryFiles.h"
#include "resource/Kernel.h"

#include <vector>

namespace {

std::vector<FuzzFile> files; // the current input's, kept for its storage between inputs

} // namespace

void StartSceneTarget(int* argc, char*** argv) {
    EnterPrivateDirectory(argc, argv);
    CheckMemoryFiles();
    InstallCheckedGL();
}

void BeginSceneInput(const uint8_t* data, size_t size) {
    SplitInput(data, size, "2.MES", &files);
    ServeFromMemory(files);
    OfferPalettedTextures(size % 2 == 1);
}

void EndSceneInput() {
    CKernel::ReleaseResources();
    ClearCheckedGL();
    ServeFromMemory({});
}
