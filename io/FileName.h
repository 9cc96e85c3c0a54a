// File names as the programs tell kinds of file apart: the extension of a path, in any letter
// case. It looks at the text only, never at the file system.
#pragma once

#include <string>

// The extension of path's file name, lower-cased and with its dot: ".png" for "shots/A.PNG", ""
// for "README" or "shots.d/A". The file name is what follows the last '/' or '\\'; its extension
// starts at its last dot, so ".png" alone is a file name that is all extension.
std::string LowerExtension(const std::string& path);

// Whether path's file name has extension (given with its dot: ".mes"), in any letter case.
bool HasExtension(const std::string& path, const char* extension);
