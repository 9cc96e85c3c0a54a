// Fuzz target: the TGA reader. The input is one TGA file; what loads must be a whole image of a
// known format whose pixel block (and palette) can be read end to end.
#include "FuzzFiles.h"
#include "ModelChecks.h"
#include "io/TGAImage.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    EnterPrivateDirectory(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteFile("input.TGA", data, size);
    CTGAImage* image = new CTGAImage;
    if (image->Load("input.TGA"))
        CheckLoadedImage(*image);
    delete image;
    return 0;
}
