// Checks over loaded models, images and the registry.
#include "ModelChecks.h"

#include "FuzzFiles.h"
#include "anim/KeyFrame.h"
#include "anim/NodeKey.h"
#include "io/Image.h"
#include "io/MesFormat.h"
#include "resource/Kernel.h"
#include "resource/Material.h"
#include "resource/Texture.h"
#include "scene/Face.h"
#include "scene/KeyNode.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"

#include <cstdint>
#include <cstring>

namespace {

// Accumulates every byte ReadAll touches; because it is volatile, the store cannot be dropped, so
// the reads feeding it stay in and the address sanitizer sees each byte of every array checked.
volatile uint32_t readSum = 0;

// Reads size bytes one by one. A negative size, or a null pointer with bytes to read, aborts; a
// size of zero accepts any pointer, so an empty array may be null.
void ReadAll(const void* data, int64_t size) {
    FUZZ_CHECK(size >= 0 && (size == 0 || data != nullptr));
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t       sum = 0;
    for (int64_t i = 0; i < size; ++i)
        sum += bytes[i];
    readSum = readSum + sum;
}

// Walks the kernel's material list by next links and compares addresses, so only the very object
// on the list counts, not one that merely shares its contents.
bool Registered(const CMaterial* material) {
    for (const CUnknown* m = CKernel::materialList; m; m = m->next) {
        if (m == material)
            return true;
    }
    return false;
}

// Each face holds whole triangles, and the group's own index array holds all of their indices. For
// example, faces of 3 and 6 indices give a total of 9, so indexCount must be 9 and 36 bytes of
// group.indices are read.
void CheckFaceGroup(const CMeshFace& group, int32_t vertexCount) {
    FUZZ_CHECK(group.material != nullptr && Registered(group.material));
    FUZZ_CHECK(group.faceCount >= 0 && (group.faceCount == 0 || group.faces));
    int64_t total = 0;
    for (int32_t f = 0; f < group.faceCount; ++f) {
        const CFace& face = group.faces[f];
        FUZZ_CHECK(face.indexCount >= 0 && face.indexCount % 3 == 0);
        ReadAll(face.indices, int64_t{face.indexCount} * 4);
        total += face.indexCount;
    }
    FUZZ_CHECK(group.indexCount == total);
    ReadAll(group.indices, total * 4);
    // Indices are unsigned, so this one comparison bounds both ends, and a group in a mesh of no
    // vertices passes only with no indices.
    for (int64_t i = 0; i < total; ++i)
        FUZZ_CHECK(group.indices[i] < static_cast<uint32_t>(vertexCount));
}

// Every mesh must share the frame's node matrix array, and each vertex's node index must name one
// of the frame's nodes.
void CheckMesh(const CMesh& mesh, const CMeshFrame& frame) {
    FUZZ_CHECK(mesh.vertexCount >= 0 && mesh.faceGroupCount >= 0);
    FUZZ_CHECK(mesh.nodeMatrices == frame.nodeMatrices);
    ReadAll(mesh.vertices, int64_t{mesh.vertexCount} * int64_t{sizeof(MeshVertex)});
    ReadAll(mesh.restPositions, int64_t{mesh.vertexCount} * int64_t{sizeof(Vector3)});
    ReadAll(mesh.vertexNodes, int64_t{mesh.vertexCount} * 4);
    for (int32_t v = 0; v < mesh.vertexCount; ++v)
        FUZZ_CHECK(mesh.vertexNodes[v] >= 0 && mesh.vertexNodes[v] < frame.nodeCount);
    FUZZ_CHECK(mesh.faceGroupCount == 0 || mesh.faceGroups);
    for (int32_t g = 0; g < mesh.faceGroupCount; ++g)
        CheckFaceGroup(mesh.faceGroups[g], mesh.vertexCount);
}

} // namespace

// A node's parent is -1 or a lower index, so parents come before children and no parent chain can
// loop. For example, node 0 must be a root, and node 2 may have parent -1, 0 or 1.
void CheckLoadedFrame(const CMeshFrame& frame) {
    FUZZ_CHECK(frame.nodeCount >= 0 && frame.meshCount >= 0);
    FUZZ_CHECK(frame.nodeCount == 0 || (frame.nodes && frame.nodeMatrices));
    FUZZ_CHECK(frame.meshCount == 0 || frame.meshes);
    for (int32_t i = 0; i < frame.nodeCount; ++i)
        FUZZ_CHECK(frame.nodes[i].parent >= -1 && frame.nodes[i].parent < i);
    ReadAll(frame.nodeMatrices, int64_t{frame.nodeCount} * int64_t{sizeof(Matrix34)});
    for (int32_t i = 0; i < frame.meshCount; ++i)
        CheckMesh(frame.meshes[i], frame);
}

// Walks exactly materialCount links from firstMaterial; a list shorter than the count fails the
// null check before m->next is read.
void CheckLoadedExtras(const CMeshFrame& frame, bool taken) {
    FUZZ_CHECK(frame.materialCount >= 0);
    const CUnknown* m = frame.firstMaterial;
    for (int32_t i = 0; i < frame.materialCount; ++i, m = m->next) {
        FUZZ_CHECK(m != nullptr && Registered(static_cast<const CMaterial*>(m)));
        const CMaterial* material = static_cast<const CMaterial*>(m);
        FUZZ_CHECK(taken || !material->HasExtras());
        FUZZ_CHECK(material->alphaMode <= mesAlphaBlend);
        FUZZ_CHECK(material->alphaCutoff >= 0.0f && material->alphaCutoff <= 1.0f);
        for (int c = 0; c < 3; ++c)
            FUZZ_CHECK(material->emissive[c] >= 0.0f && material->emissive[c] <= 1.0f);
        // The fourth emissive component must be exactly 1, unlike the other three, which may lie
        // anywhere in 0..1.
        FUZZ_CHECK(material->emissive[3] == 1.0f);
    }
    // Counts the groups whose Blended() is true over every mesh; blendedCount must match, and each
    // entry must point at one such group.
    int32_t blended = 0;
    for (int32_t i = 0; i < frame.meshCount; ++i) {
        const CMesh& mesh = frame.meshes[i];
        // Colours are allowed only when the extras block was taken, need at least one vertex, and
        // are read at mesColourBytes each.
        FUZZ_CHECK(taken || !mesh.colours);
        FUZZ_CHECK(!mesh.colours || mesh.vertexCount > 0);
        if (mesh.colours)
            ReadAll(mesh.colours, int64_t{mesh.vertexCount} * mesColourBytes);
        for (int32_t g = 0; g < mesh.faceGroupCount; ++g)
            blended += mesh.faceGroups[g].Blended();
    }
    FUZZ_CHECK(frame.blendedCount == blended && (blended == 0 || frame.blended));
    for (int32_t i = 0; i < frame.blendedCount; ++i) {
        const BlendedGroup& entry = frame.blended[i];
        FUZZ_CHECK(entry.mesh >= 0 && entry.mesh < frame.meshCount);
        FUZZ_CHECK(entry.group >= 0 && entry.group < frame.meshes[entry.mesh].faceGroupCount);
        FUZZ_CHECK(frame.meshes[entry.mesh].faceGroups[entry.group].Blended());
    }
}

void CheckLoadedAnimation(const CKeyFrame& animation) {
    FUZZ_CHECK(animation.nodeCount >= 0 && (animation.nodeCount == 0 || animation.tracks));
    for (int32_t i = 0; i < animation.nodeCount; ++i) {
        const CNodeKey& track = animation.tracks[i];
        FUZZ_CHECK(track.parent >= -1 && track.parent < i);
        // Each track's keys are read for the animation's single frameCount, so a track with fewer
        // keys shows up under the sanitizer.
        ReadAll(track.keys, int64_t{animation.frameCount} * int64_t{sizeof(PoseKey)});
    }
}

void CheckLoadedImage(const CImage& image) {
    // Indexed by the format value, which is checked against the RGB..Luminance range before use.
    // For example, a 4x2 image whose format maps to 3 bytes must report a data size of 24.
    static const int64_t bytesPerPixel[] = {3, 4, 1, 1};
    int32_t              format = image.GetFormat();
    FUZZ_CHECK(format >= ImageFormatRGB && format <= ImageFormatLuminance);
    FUZZ_CHECK(image.GetWidth() >= 0 && image.GetHeight() >= 0);
    int64_t size = int64_t{image.GetWidth()} * image.GetHeight() * bytesPerPixel[format];
    FUZZ_CHECK(image.GetDataSize() == size);
    ReadAll(image.GetPixels(), size);
    if (format == ImageFormatIndexed)
        ReadAll(image.GetPalette(), 256 * 3); // every 8-bit index reads inside the palette
}

void CheckRegistry() {
    for (const CUnknown* m = CKernel::materialList; m; m = m->next) {
        const CMaterial* material = static_cast<const CMaterial*>(m);
        FUZZ_CHECK(material->name != nullptr);
        // A material without a texture counts as known at once; otherwise the texture list is
        // searched by address until the texture is found.
        bool known = !material->texture;
        for (const CUnknown* t = CKernel::textureList; t && !known; t = t->next)
            known = t == material->texture;
        FUZZ_CHECK(known);
    }
    for (const CUnknown* t = CKernel::textureList; t; t = t->next)
        FUZZ_CHECK(t->name != nullptr && std::strlen(t->name) <= mesMaxTextureNameLength);
}
