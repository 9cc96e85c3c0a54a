// Loaded libraries on POSIX: dlopen with every symbol bound at once, so a library that cannot be
// used fails here and not in the middle of its work.
#include "platform/ProgramModule.h"

#include <dlfcn.h>

void* LoadModuleFunction(const std::string& path, const char* name, std::string* problem) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        *problem = reason ? reason : "the library cannot be loaded";
        return nullptr;
    }
    dlerror();
    void* function = dlsym(library, name);
    if (!function) {
        const char* reason = dlerror();
        *problem = reason ? reason : std::string(name) + ": no such function";
    }
    return function;
}
