// The import child where the model importer is not built (the Windows cross build): model files
// are refused with one line.
#include "viewer/Import.h"

#include <cstdio>
#include <cstring>

ModelImports::~ModelImports() {}

void ModelImports::Clear() {}

// A conversion ends as it starts, refused.
void ModelImports::Start(const std::string& model, int32_t, bool) {
    running = Conversion();
    running.model = model;
    running.problem = model + ": model files cannot be opened by this build (only .MES scenes)";
}

bool ModelImports::Busy() {
    return false;
}

void ModelImports::Wait() {}

bool ModelImports::Result(std::string*, std::string*, std::string* problem) {
    *problem = running.problem;
    return false;
}

void ModelImports::Stop() {}

double ModelImports::Seconds() const {
    return 0.0;
}

std::string ModelImports::Progress() const {
    return "";
}

bool ModelImports::Convert(const std::string& model, int32_t animationIndex, bool fresh,
                           std::string* scene, std::string* animation, std::string* problem) {
    Start(model, animationIndex, fresh);
    return Result(scene, animation, problem);
}

bool IsImportChild(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--import-child") == 0;
}

int ImportChildMain(int argc, char** argv) {
    std::fprintf(stderr, "vorn-demo: model files cannot be converted by this build\n");
    return 1;
}
