// Plain-colour textures: the one-texel textures of a material's own colour that the converter
// writes for a material without an image (the engine draws an untextured face group with whatever
// texture was bound last, so each group gets a texture). Their names say what they are, for the
// viewer, which draws such a material untextured when lit so that its colour is applied once.
// Header only, for the converter and the viewer alike; it reads and writes no file.
#pragma once

#include <cctype>
#include <cstring>
#include <string>

// A plain-colour texture's name is this prefix and a name part: "colour.paint". No image texture
// of the converter is named so (its names hold no '.', and it renames one that would start so).
// Names of earlier versions ("paint_colour") read as images.
constexpr const char* plainTexturePrefix = "colour.";

// Whether a texture name is a plain-colour one; letter case is ignored, as the engine ignores it
// when it looks for texture files.
inline bool IsPlainTextureName(const char* name) {
    size_t length = std::strlen(plainTexturePrefix);
    if (!name || std::strlen(name) <= length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[i])) != plainTexturePrefix[i])
            return false;
    }
    return true;
}

inline bool IsPlainTextureName(const std::string& name) {
    return IsPlainTextureName(name.c_str());
}

// The plain-colour texture name with the given name part (which should not be empty).
inline std::string PlainTextureName(const std::string& part) {
    return plainTexturePrefix + part;
}
