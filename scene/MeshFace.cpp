// CMeshFace: reading a face-group record and drawing the group.
#include "scene/MeshFace.h"

#include "gl/EntryPoints.h"
#include "io/FileStream.h"
#include "io/MesFormat.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "resource/Texture.h"
#include "scene/Face.h"
#include "scene/SceneFile.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const int64_t maxReadWords = int64_t{1} << 28; // one read's share, far below Read's 32-bit count

// Reads a face group's face records into one block that ends up holding their indices in face
// order. Each read takes at most the words that the records left must still hold (the rest of
// the current face's indices and one count per later face), so it never passes the group's end;
// the counts read along are taken out as the indices move down over them. Each face's indices
// point into the block from the moment its count is known, and move with it.
struct FaceReader {
    CFileStream* stream;
    CFace*       faces;
    int32_t      faceCount;
    uint32_t*    block = nullptr;
    int64_t      capacity = 0; // words in block
    int64_t      used = 0;     // indices in place at the block's start
    int64_t      parsed = 0;   // first word read but not yet taken (counts and indices)
    int64_t      end = 0;      // words read so far, the taken ones included
    int32_t      placed = 0;   // faces whose indices point into the block

    FaceReader(CFileStream* s, CFace* f, int32_t count) : stream(s), faces(f), faceCount(count) {}
    ~FaceReader() { delete[] block; }

    // The block, exactly as long as the indices read, owned by the caller; null when out of
    // memory.
    uint32_t* TakeBlock() {
        if (capacity != used && !Resize(used))
            return nullptr;
        if (!block)
            block = new (std::nothrow) uint32_t[0];
        uint32_t* taken = block;
        block = nullptr;
        return taken;
    }

    bool Resize(int64_t words) {
        uint32_t* grown = new (std::nothrow) uint32_t[static_cast<size_t>(words)];
        if (!grown)
            return false;
        int64_t kept = std::min(end, words); // the words read, or the indices when shrinking
        if (kept > 0)
            std::memcpy(grown, block, static_cast<size_t>(kept) * sizeof *block);
        for (int32_t i = 0; i < placed; ++i)
            faces[i].indices = reinterpret_cast<int32_t*>(grown) +
                               (faces[i].indices - reinterpret_cast<int32_t*>(block));
        delete[] block;
        block = grown;
        capacity = words;
        return true;
    }

    // Reads more words after the ones read: at least one, at most what the records left hold.
    // Nothing unparsed remains when it is called, so the indices in place are closed up first.
    bool Refill(int64_t needed, int64_t guaranteed) {
        parsed = end = used;
        if (capacity < used + needed && !Resize(std::max(used + needed, 2 * capacity)))
            return false;
        int64_t words = std::min({guaranteed, capacity - used, maxReadWords});
        int32_t got = stream->Read(block + used, sizeof *block, static_cast<int32_t>(words));
        end = used + got;
        return got == words;
    }

    // One face's count, checked as CFace::Load checks it; the indices already read past it
    // count as still in the file.
    bool TakeCount(int32_t face, int32_t* count) {
        if (parsed == end && !Refill(1, faceCount - face))
            return false;
        *count = static_cast<int32_t>(block[parsed++]);
        int64_t ahead = std::min<int64_t>(end - parsed, std::max(*count, 0));
        return *count % 3 == 0 &&
               FitsInFile(stream, static_cast<int32_t>(*count - ahead), mesIndexBytes);
    }

    bool Read() {
        if (faceCount > 0) {
            int32_t first = 0;
            if (!TakeCount(0, &first))
                return false;
            // Faces as long as the first one are the likely case, so the block is sized for
            // that within what the file can still hold; it grows when the guess falls short.
            int64_t guess = int64_t{first} * faceCount;
            if (faceCount > 1 &&
                !FitsInFile(stream, static_cast<int32_t>(std::min<int64_t>(guess, INT32_MAX)),
                            mesIndexBytes))
                guess = first;
            if (!Resize(guess))
                return false;
            return ReadFaces(first);
        }
        return true;
    }

    bool ReadFaces(int32_t count) {
        for (int32_t face = 0; face < faceCount;) {
            faces[face].indexCount = count;
            faces[face].indices = reinterpret_cast<int32_t*>(block + used);
            placed = face + 1;
            for (int64_t pending = count; pending > 0;) {
                if (parsed == end && !Refill(pending, pending + (faceCount - face - 1)))
                    return false;
                int64_t n = std::min(pending, end - parsed);
                if (n == 3) { // one triangle, the most common face, moved without a call
                    uint32_t a = block[parsed], b = block[parsed + 1], c = block[parsed + 2];
                    block[used] = a, block[used + 1] = b, block[used + 2] = c;
                } else if (parsed != used) {
                    std::memmove(block + used, block + parsed,
                                 static_cast<size_t>(n) * sizeof *block);
                }
                used += n, parsed += n, pending -= n;
            }
            if (++face < faceCount && !TakeCount(face, &count))
                return false;
        }
        return true;
    }
};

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
    char text[256];
    if (!ReadName(stream, text, mesMaxNameLength))
        return false;
    material = CKernel::FindMaterial(text);
    if (!material)
        return false;

    if (stream->Read(&faceCount, sizeof faceCount, 1) != 1 ||
        !FitsInFile(stream, faceCount, mesMinFaceBytes)) {
        faceCount = 0;
        return false;
    }
    faces = new (std::nothrow) CFace[faceCount];
    if (!faces) {
        faceCount = 0;
        return false;
    }
    FaceReader reader(stream, faces, faceCount);
    indices = reader.Read() ? reader.TakeBlock() : nullptr;
    if (!indices) { // the faces read so far point into the block that the reader frees
        for (int32_t i = 0; i < faceCount; ++i)
            faces[i].indexCount = 0, faces[i].indices = nullptr;
        return false;
    }
    indexCount = static_cast<int32_t>(reader.used);
    return true;
}

void CMeshFace::Render() {
    uint32_t saved = material ? material->ChangedState() : 0;
    if (saved)
        glPushAttrib(saved);
    if (material) {
        material->Apply();
        if (material->texture)
            material->texture->SetRepeat(repeatTexture);
    }
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, indices);
    if (saved)
        glPopAttrib();
}

bool CMeshFace::Blended() const {
    return material && material->alphaMode == mesAlphaBlend;
}
