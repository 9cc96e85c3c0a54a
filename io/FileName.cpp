// LowerExtension and HasExtension.
#include "io/FileName.h"

#include <cctype>

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string LowerExtension(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t separator = path.find_last_of("/\\");
    if (dot == std::string::npos || (separator != std::string::npos && separator > dot))
        return std::string();
    return Lower(path.substr(dot));
}

bool HasExtension(const std::string& path, const char* extension) {
    return LowerExtension(path) == Lower(extension);
}
