// The import child where the model importer is not built (the Windows cross build): model files
// are refused with one line.
#include "viewer/Import.h"

#include <cstdio>
#include <cstring>

ModelImports::~ModelImports() {}

void ModelImports::Clear() {}

bool ModelImports::Convert(const std::string& model, int32_t, bool, std::string*, std::string*,
                           std::string*       problem) {
    *problem = model + ": model files cannot be opened by this build (only .MES scenes)";
    return false;
}

bool IsImportChild(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--import-child") == 0;
}

int ImportChildMain(int argc, char** argv) {
    std::fprintf(stderr, "vorn-demo: model files cannot be converted by this build\n");
    return 1;
}
