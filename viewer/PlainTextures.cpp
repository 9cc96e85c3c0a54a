// DetachPlainTextures: the texture's size and texel read back from OpenGL, once per load.
#include "viewer/PlainTextures.h"

#include "gl/EntryPoints.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "resource/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

bool IsPlainColour(const CTexture& texture, const float* diffuse) {
    if (texture.textureId == 0)
        return false;
    glBindTexture(GL_TEXTURE_2D, texture.textureId);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    if (width != 1 || height != 1)
        return false;
    uint8_t texel[4] = {0, 0, 0, 0};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    for (int i = 0; i < 4; ++i) {
        if (!(diffuse[i] == diffuse[i]))
            return false; // not a number
        long expected = std::lround(255.0f * std::clamp(diffuse[i], 0.0f, 1.0f));
        if (texel[i] != expected)
            return false;
    }
    return true;
}

} // namespace

void DetachPlainTextures() {
    for (CUnknown* object = CKernel::materialList; object; object = object->GetNext()) {
        CMaterial* material = static_cast<CMaterial*>(object);
        if (material->texture && IsPlainColour(*material->texture, material->diffuse))
            material->texture = nullptr;
    }
}
