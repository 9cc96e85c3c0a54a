// CMaterial: reading a material record and applying it.
#include "resource/Material.h"

#include "gl/EntryPoints.h"
#include "io/FileStream.h"
#include "io/MesFormat.h"
#include "resource/Kernel.h"
#include "resource/Texture.h"

namespace {

// Reads a length-prefixed string into text (256 bytes, any length byte fits) and returns its
// length, or -1 when it is longer than maxLength or its characters are not all in the file.
int32_t ReadName(CFileStream* stream, char* text, int32_t maxLength) {
    int32_t start = stream->Tell();
    int32_t length = stream->ReadString(text);
    if (start < 0 || stream->Tell() != start + 1 + length || length > maxLength)
        return -1;
    return length;
}

bool ReadFloats(CFileStream* stream, float* values, int32_t count) {
    return stream->Read(values, count * 4, 1) == 1;
}

bool Glows(const CMaterial& m) {
    return m.emissive[0] != 0.0f || m.emissive[1] != 0.0f || m.emissive[2] != 0.0f;
}

// The extras' state, in the order: emission, alpha, lighting, culling.
void ApplyExtras(const CMaterial& m) {
    if (Glows(m))
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m.emissive);
    if (m.alphaMode == mesAlphaMask) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GEQUAL, m.alphaCutoff);
    } else if (m.alphaMode == mesAlphaBlend) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    if (m.unlit)
        glDisable(GL_LIGHTING);
    if (m.oneSided)
        glEnable(GL_CULL_FACE);
}

} // namespace

CMaterial::CMaterial()
    : texture(nullptr), alphaMode(mesAlphaOpaque),
      alphaCutoff(0.5f), emissive{0.0f, 0.0f, 0.0f, 1.0f}, unlit(false), oneSided(false) {
    className = "CMaterial";
}

bool CMaterial::Load(CFileStream* stream) {
    char text[256];
    if (ReadName(stream, text, mesMaxNameLength) < 0 || !SetName(text))
        return false;
    if (!ReadFloats(stream, ambient, 4) || !ReadFloats(stream, diffuse, 4) ||
        !ReadFloats(stream, specular, 4) || !ReadFloats(stream, &shininess, 1))
        return false;
    int32_t length = ReadName(stream, text, mesMaxTextureNameLength);
    if (length < 0)
        return false;
    if (length > 0)
        texture = CKernel::GetTexture(text);
    return true;
}

bool CMaterial::HasExtras() const {
    return alphaMode != mesAlphaOpaque || alphaCutoff != 0.5f || Glows(*this) || unlit || oneSided;
}

uint32_t CMaterial::ChangedState() const {
    uint32_t bits = 0;
    if (!texture)
        bits |= GL_ENABLE_BIT | GL_CURRENT_BIT;
    else if (unlit || alphaMode != mesAlphaOpaque)
        bits |= GL_CURRENT_BIT;
    if (Glows(*this))
        bits |= GL_LIGHTING_BIT;
    if (alphaMode == mesAlphaMask)
        bits |= GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT;
    else if (alphaMode == mesAlphaBlend)
        bits |= GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    if (unlit || oneSided)
        bits |= GL_ENABLE_BIT;
    return bits;
}

// Unlit, a group shows the current colour (times the texture): the diffuse colour for an
// untextured material or an unlit one, and white with the diffuse alpha for a textured one that
// masks or blends, so that its alpha is the material's times the texture's.
void CMaterial::Apply() {
    if (texture) {
        texture->Bind();
        if (unlit)
            glColor4fv(diffuse);
        else if (alphaMode != mesAlphaOpaque)
            glColor4f(1.0f, 1.0f, 1.0f, diffuse[3]);
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor4fv(diffuse);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
    if (HasExtras())
        ApplyExtras(*this);
}
