// Shared libraries that a program loads only when it needs them (the viewer's model converter):
// through dlopen on POSIX; on Windows nothing is loaded (the calls fail). The engine never uses
// these.
#pragma once

#include <string>

// Loads the library at path (once; it stays loaded until the process ends) and finds its exported
// function name. Null with the system's reason when the library cannot be loaded or lacks it.
void* LoadModuleFunction(const std::string& path, const char* name, std::string* problem);
