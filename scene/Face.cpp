// CFace: reading a face record and drawing it.
#include "scene/Face.h"

#include "gl/EntryPoints.h"
#include "io/FileStream.h"
#include "io/MesFormat.h"
#include "scene/SceneFile.h"

#include <new>

CFace::CFace() : indexCount(0), ownsIndices(false), indices(nullptr) {
    className = "CFace";
}

CFace::~CFace() {
    CFace::Release();
}

void CFace::Release() {
    if (indices) {
        if (ownsIndices)
            delete[] indices;
        indices = nullptr;
        ownsIndices = false;
    }
}

bool CFace::Load(CFileStream* stream) {
    if (stream->Read(&indexCount, sizeof indexCount, 1) != 1 || indexCount % 3 != 0 ||
        !FitsInFile(stream, indexCount, mesIndexBytes)) {
        indexCount = 0;
        return false;
    }
    indices = new (std::nothrow) int32_t[indexCount];
    if (!indices) {
        indexCount = 0;
        return false;
    }
    ownsIndices = true;
    return indexCount == 0 || stream->Read(indices, sizeof(int32_t), indexCount) == indexCount;
}

void CFace::Render() {
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices);
}
