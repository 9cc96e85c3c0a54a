// CFace: reading a face record and drawing it.
#include "scene/Face.h"

#include "gl/EntryPoints.h"
#include "io/FileStream.h"

#include <new>

namespace {

const int64_t trustedBytes = int64_t{1} << 16;

// Whether count records of recordBytes each can still be in the file. Claims up to 64 KiB are
// taken on trust (the read that follows fails on a short file); a larger one is checked against
// the file's size before anything is allocated for it.
bool FitsInFile(CFileStream* stream, int32_t count, int64_t recordBytes) {
    if (count < 0)
        return false;
    int64_t bytes = count * recordBytes;
    if (bytes <= trustedBytes)
        return true;
    int32_t here = stream->Tell();
    if (here < 0 || stream->Seek(0, 2) != 0)
        return false;
    int32_t size = stream->Tell();
    return stream->Seek(here, 0) == 0 && size >= here && bytes <= size - here;
}

} // namespace

CFace::CFace() : indexCount(0), indices(nullptr) {
    className = "CFace";
}

CFace::~CFace() {
    CFace::Release();
}

void CFace::Release() {
    if (indices) {
        delete[] indices;
        indices = nullptr;
    }
}

bool CFace::Load(CFileStream* stream) {
    if (stream->Read(&indexCount, sizeof indexCount, 1) != 1 || indexCount % 3 != 0 ||
        !FitsInFile(stream, indexCount, sizeof(int32_t))) {
        indexCount = 0;
        return false;
    }
    indices = new (std::nothrow) int32_t[indexCount];
    if (!indices) {
        indexCount = 0;
        return false;
    }
    return indexCount == 0 || stream->Read(indices, sizeof(int32_t), indexCount) == indexCount;
}

void CFace::Render() {
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices);
}
