// Loaded libraries on Windows: not provided (the viewer refuses model files there).
#include "platform/ProgramModule.h"

void* LoadModuleFunction(const std::string& path, const char* name, std::string* problem) {
    *problem = "modules cannot be loaded on this system";
    return nullptr;
}
