// The import child and its parent's side.
#include "viewer/Import.h"

#include <cstring>

bool ImportModel(const std::string& model, int32_t animationIndex, std::string* folder,
                 std::string* scene, std::string* animation, std::string* problem) {
    folder->clear();
    *problem = model + ": model files cannot be opened in this build";
    return false;
}

void RemoveImportFolder(const std::string& folder) {}

bool IsImportChild(int argc, char** argv) {
    return argc > 1 && std::strcmp(argv[1], "--import-child") == 0;
}

int ImportChildMain(int argc, char** argv) {
    return 2;
}
