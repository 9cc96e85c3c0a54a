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

} // namespace

CMaterial::CMaterial() : texture(nullptr) {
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

// Lighting is off, so an untextured group shows the current colour: the diffuse colour here.
void CMaterial::Apply() {
    if (texture) {
        texture->Bind();
    } else {
        glDisable(GL_TEXTURE_2D);
        glColor4fv(diffuse);
    }
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}
