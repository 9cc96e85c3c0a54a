// CMeshFace: reading a face-group record and drawing the group.
#include "scene/MeshFace.h"

#include "gl/EntryPoints.h"
#include "io/FileStream.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "resource/Texture.h"
#include "scene/Face.h"
#include "scene/SceneFile.h"

#include <cstring>
#include <new>

namespace {

const int32_t maxNameLength = 79; // material names are held in 80-character buffers
const int64_t minFaceBytes = 4;   // a face record with no indices is its count alone

} // namespace

CMeshFace::CMeshFace()
    : material(nullptr), faceCount(0), faces(nullptr), indices(nullptr), indexCount(0),
      repeatTexture(false) {
    className = "CMeshFace";
}

CMeshFace::~CMeshFace() {
    CMeshFace::Release();
}

void CMeshFace::Release() {
    if (indices) {
        delete[] indices;
        indices = nullptr;
    }
    if (faces) {
        delete[] faces;
        faces = nullptr;
    }
}

bool CMeshFace::Load(CFileStream* stream) {
    char    text[256];
    int32_t start = stream->Tell();
    int32_t length = stream->ReadString(text);
    if (start < 0 || stream->Tell() != start + 1 + length || length > maxNameLength)
        return false;
    material = CKernel::FindMaterial(text);
    if (!material)
        return false;

    if (stream->Read(&faceCount, sizeof faceCount, 1) != 1 ||
        !FitsInFile(stream, faceCount, minFaceBytes)) {
        faceCount = 0;
        return false;
    }
    faces = new (std::nothrow) CFace[faceCount];
    if (!faces) {
        faceCount = 0;
        return false;
    }
    // The total is kept aside until the block exists, so indexCount never claims indices that
    // are not there. Every face's indices were read from the file, so it fits in 32 bits.
    int32_t total = 0;
    for (int32_t i = 0; i < faceCount; ++i) {
        if (!faces[i].Load(stream))
            return false;
        total += faces[i].GetIndexCount();
    }
    indices = new (std::nothrow) uint32_t[total];
    if (!indices)
        return false;
    indexCount = total;
    uint32_t* next = indices;
    for (int32_t i = 0; i < faceCount; ++i) {
        int32_t count = faces[i].GetIndexCount();
        if (count > 0)
            std::memcpy(next, faces[i].GetIndices(), sizeof(int32_t) * static_cast<size_t>(count));
        next += count;
    }
    return true;
}

void CMeshFace::Render() {
    bool untextured = material && !material->texture;
    if (untextured)
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    if (material) {
        material->Apply();
        if (material->texture)
            material->texture->SetRepeat(repeatTexture);
    }
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices);
    if (untextured)
        glPopAttrib();
}
