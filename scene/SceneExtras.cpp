// The extras block: the header, the chunks (materials, vertex colours, skins, morph targets,
// points and lines, others passed over), each record checked, and what it holds stored only once
// the whole block has been read.
#include "scene/SceneExtras.h"

#include "anim/KeyFrame.h"
#include "io/ExtrasBlock.h"
#include "io/FileStream.h"
#include "io/MesFormat.h"
#include "resource/Material.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"
#include "scene/MeshMorph.h"
#include "scene/MeshPrimitives.h"
#include "scene/MeshSkin.h"
#include "scene/SceneFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

struct MaterialRecord {
    int32_t material;
    uint8_t alphaMode;
    float   alphaCutoff;
    float   emissive[3];
    uint8_t flags;
};

struct ColourRecord {
    int32_t  mesh;
    uint8_t* colours; // 4 x the mesh's vertex count, or null for a mesh without vertices
};

// The records of one chunk of mesh parts (skins, morph targets, points and lines): each a mesh
// index and the part made for it; it frees the parts it still owns.
template <typename Part> struct PartRecords {
    struct Record {
        int32_t mesh;
        Part*   part;
    };
    Record* records = nullptr;
    int32_t count = -1; // -1: no such chunk (yet)

    ~PartRecords() {
        for (int32_t i = 0; i < count; ++i)
            delete records[i].part;
        delete[] records;
    }
};

// What a block holds until it is stored; it frees whatever it still owns.
struct Block {
    MaterialRecord*             materials = nullptr;
    int32_t                     materialCount = -1; // -1: no MATL chunk (yet)
    ColourRecord*               colours = nullptr;
    int32_t                     colourCount = -1; // -1: no VCOL chunk (yet)
    PartRecords<MeshSkin>       skins;
    PartRecords<MeshMorph>      morphs;
    PartRecords<MeshPrimitives> primitives;

    ~Block() {
        for (int32_t i = 0; i < colourCount; ++i)
            delete[] colours[i].colours;
        delete[] colours;
        delete[] materials;
    }
};

using Payload = ChunkPayload;

bool Finite(const float* values, int64_t count) {
    return AllFinite(values, count);
}

// One 22-byte MATL record, decoded field by field (the record is not aligned).
bool ReadMaterial(Payload& in, int32_t previous, int32_t materialCount, MaterialRecord* r) {
    uint8_t bytes[mesMaterialExtrasBytes];
    if (!in.Take(bytes, sizeof bytes))
        return false;
    std::memcpy(&r->material, bytes, 4);
    r->alphaMode = bytes[4];
    std::memcpy(&r->alphaCutoff, bytes + 5, 4);
    std::memcpy(r->emissive, bytes + 9, 12);
    r->flags = bytes[21];
    return r->material > previous && r->material < materialCount && r->alphaMode <= mesAlphaBlend &&
           Finite(&r->alphaCutoff, 1) && Finite(r->emissive, 3);
}

bool ReadMaterials(Payload& in, const CMeshFrame& frame, Block* block) {
    int32_t count = 0;
    if (!in.Int(&count) || count < 0 || count > frame.materialCount ||
        count * mesMaterialExtrasBytes != in.left)
        return false;
    block->materials = new (std::nothrow) MaterialRecord[count];
    if (!block->materials)
        return false;
    block->materialCount = count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t previous = i > 0 ? block->materials[i - 1].material : -1;
        if (!ReadMaterial(in, previous, frame.materialCount, &block->materials[i]))
            return false;
    }
    return true;
}

// One VCOL record: the colours of a mesh with exactly as many vertices as the frame's.
bool ReadColours(Payload& in, const CMeshFrame& frame, int32_t previous, ColourRecord* r) {
    int32_t vertexCount = 0;
    if (!in.Int(&r->mesh) || !in.Int(&vertexCount) || r->mesh <= previous ||
        r->mesh >= frame.meshCount || vertexCount != frame.meshes[r->mesh].vertexCount)
        return false;
    int64_t bytes = vertexCount * mesColourBytes;
    if (bytes > in.left)
        return false;
    if (bytes == 0)
        return true;
    r->colours = new (std::nothrow) uint8_t[bytes];
    return r->colours && in.Take(r->colours, bytes);
}

bool ReadColourChunk(Payload& in, const CMeshFrame& frame, Block* block) {
    int32_t count = 0;
    if (!in.Int(&count) || count < 0 || count > frame.meshCount ||
        count * mesMinColoursBytes > in.left)
        return false;
    block->colours = new (std::nothrow) ColourRecord[count]();
    if (!block->colours)
        return false;
    block->colourCount = count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t previous = i > 0 ? block->colours[i - 1].mesh : -1;
        if (!ReadColours(in, frame, previous, &block->colours[i]))
            return false;
    }
    return true;
}

// Whether a MeshSkin's joint fits: a node of the frame, a finite bind matrix.
bool ReadJoint(Payload& in, const CMeshFrame& frame, int32_t* node, Matrix34* bind) {
    return in.Int(node) && in.Take(bind->m, sizeof bind->m) && *node >= 0 &&
           *node < frame.nodeCount && Finite(bind->m, 12);
}

// Whether a vertex's four joints lie below the joint count and its weights, each 0 to 1, sum to 1.
bool Fits(const SkinInfluence& f, int32_t jointCount) {
    float sum = 0.0f;
    bool  fits = true;
    for (int k = 0; k < mesSkinInfluences; ++k) {
        float w = f.weights[k];
        fits &= f.joints[k] < jointCount && w >= 0.0f && w <= 1.0f; // false for a NaN
        sum += w;
    }
    return fits && std::fabs(sum - 1.0f) <= mesSkinWeightSlack;
}

// The positions and normals of count vertices, interleaved in the file, read a batch at a time.
bool ReadSkinVertices(Payload& in, MeshSkin* skin, int32_t count) {
    float batch[6 * 256];
    for (int32_t first = 0; first < count; first += 256) {
        int32_t n = std::min(count - first, 256);
        if (!in.Take(batch, int64_t{n} * mesSkinVertexBytes) || !Finite(batch, 6 * n))
            return false;
        for (int32_t i = 0; i < n; ++i) {
            const float* v = batch + 6 * i;
            skin->positions[first + i] = Vector3{v[0], v[1], v[2]};
            skin->normals[first + i] = Vector3{v[3], v[4], v[5]};
        }
    }
    return true;
}

MeshSkin* MakeSkin(int32_t joints, int32_t vertices) {
    MeshSkin* skin = new (std::nothrow) MeshSkin;
    if (!skin)
        return nullptr;
    skin->jointCount = joints;
    skin->jointNodes = new (std::nothrow) int32_t[joints];
    skin->bindMatrices = new (std::nothrow) Matrix34[joints];
    skin->palette = new (std::nothrow) SkinColumns[joints];
    skin->positions = new (std::nothrow) Vector3[vertices];
    skin->normals = new (std::nothrow) Vector3[vertices];
    skin->influences = new (std::nothrow) SkinInfluence[vertices];
    if (skin->jointNodes && skin->bindMatrices && skin->palette && skin->positions &&
        skin->normals && skin->influences)
        return skin;
    delete skin;
    return nullptr;
}

// One SKIN record: joints, vertices and influences of a mesh with exactly the frame's vertices.
bool ReadSkin(Payload& in, const CMeshFrame& frame, int32_t previous,
              PartRecords<MeshSkin>::Record* r) {
    static_assert(sizeof(SkinInfluence) == mesSkinInfluenceBytes, "read as it lies in the file");
    int32_t vertexCount = 0, jointCount = 0;
    if (!in.Int(&r->mesh) || !in.Int(&vertexCount) || !in.Int(&jointCount) || r->mesh <= previous ||
        r->mesh >= frame.meshCount || vertexCount != frame.meshes[r->mesh].vertexCount ||
        jointCount < 1 || jointCount > mesMaxSkinJoints ||
        jointCount * mesSkinJointBytes +
                vertexCount * (mesSkinVertexBytes + mesSkinInfluenceBytes) >
            in.left)
        return false;
    MeshSkin* skin = r->part = MakeSkin(jointCount, vertexCount);
    if (!skin)
        return false;
    for (int32_t j = 0; j < jointCount; ++j) {
        if (!ReadJoint(in, frame, &skin->jointNodes[j], &skin->bindMatrices[j]))
            return false;
    }
    if (!ReadSkinVertices(in, skin, vertexCount) ||
        !in.Take(skin->influences, vertexCount * mesSkinInfluenceBytes))
        return false;
    bool fits = true;
    for (int32_t i = 0; i < vertexCount; ++i)
        fits &= Fits(skin->influences[i], jointCount);
    return fits;
}

MeshMorph* MakeMorph(int32_t targets, int32_t vertices, bool normals) {
    MeshMorph* morph = new (std::nothrow) MeshMorph;
    if (!morph)
        return nullptr;
    int64_t offsets = int64_t{targets} * vertices;
    morph->targetCount = targets;
    morph->defaultWeights = new (std::nothrow) float[targets];
    morph->weights = new (std::nothrow) float[targets];
    morph->positionOffsets = new (std::nothrow) Vector3[offsets];
    morph->morphedPositions = new (std::nothrow) Vector3[vertices];
    if (normals) {
        morph->normalOffsets = new (std::nothrow) Vector3[offsets];
        morph->morphedNormals = new (std::nothrow) Vector3[vertices];
    }
    if (morph->defaultWeights && morph->weights && morph->positionOffsets &&
        morph->morphedPositions && (!normals || (morph->normalOffsets && morph->morphedNormals)))
        return morph;
    delete morph;
    return nullptr;
}

// One MORF record: the targets of a mesh with exactly the frame's vertices. Every count is checked
// against the payload before the offsets it claims are allocated.
bool ReadMorph(Payload& in, const CMeshFrame& frame, int32_t previous,
               PartRecords<MeshMorph>::Record* r) {
    int32_t vertexCount = 0, targetCount = 0;
    if (!in.Int(&r->mesh) || !in.Int(&vertexCount) || !in.Int(&targetCount) ||
        r->mesh <= previous || r->mesh >= frame.meshCount ||
        vertexCount != frame.meshes[r->mesh].vertexCount || targetCount < 1 ||
        targetCount > (in.left - 1) / 4)
        return false;
    float*  weights = new (std::nothrow) float[targetCount];
    uint8_t flags = 0;
    bool    read = weights && in.Take(weights, int64_t{targetCount} * 4) && in.Byte(&flags) &&
                Finite(weights, targetCount) && (flags & ~mesMorphNormals) == 0;
    int64_t sets = (flags & mesMorphNormals) ? 2 : 1, bytes = sets * mesMorphOffsetBytes;
    read = read && (vertexCount == 0 || targetCount <= in.left / bytes / vertexCount);
    MeshMorph* morph = r->part = read ? MakeMorph(targetCount, vertexCount, sets == 2) : nullptr;
    if (!morph) {
        delete[] weights;
        return false;
    }
    std::copy(weights, weights + targetCount, morph->defaultWeights);
    std::copy(weights, weights + targetCount, morph->weights);
    delete[] weights;
    int64_t offsets = int64_t{targetCount} * vertexCount;
    return in.Take(morph->positionOffsets, offsets * mesMorphOffsetBytes) &&
           Finite(&morph->positionOffsets->x, offsets * 3) &&
           (!morph->normalOffsets ||
            (in.Take(morph->normalOffsets, offsets * mesMorphOffsetBytes) &&
             Finite(&morph->normalOffsets->x, offsets * 3)));
}

// The material of index (below the scene's count) in the registry's chain.
CMaterial* MaterialAt(const CMeshFrame& frame, int32_t index) {
    CUnknown* material = frame.firstMaterial;
    for (int32_t i = 0; i < index && material; ++i)
        material = material->GetNext();
    return static_cast<CMaterial*>(material);
}

// One PRIM record: points or lines of a mesh, in one of the scene's materials, each index naming
// one of its vertices.
bool ReadPrimitives(Payload& in, const CMeshFrame& frame, int32_t previous,
                    PartRecords<MeshPrimitives>::Record* r) {
    uint8_t kind = 0;
    int32_t material = 0, indexCount = 0;
    if (!in.Int(&r->mesh) || !in.Byte(&kind) || !in.Int(&material) || !in.Int(&indexCount) ||
        r->mesh <= previous || r->mesh >= frame.meshCount ||
        (kind != mesPrimitivePoints && kind != mesPrimitiveLines) || material < 0 ||
        material >= frame.materialCount || indexCount < 0 || indexCount > in.left / 4 ||
        (kind == mesPrimitiveLines && indexCount % 2 != 0))
        return false;
    MeshPrimitives* part = r->part = new (std::nothrow) MeshPrimitives;
    if (!part)
        return false;
    part->kind = kind;
    part->material = MaterialAt(frame, material);
    part->indices = new (std::nothrow) uint32_t[indexCount];
    if (!part->indices || !in.Take(part->indices, int64_t{indexCount} * 4))
        return false;
    part->indexCount = indexCount;
    uint32_t limit = static_cast<uint32_t>(frame.meshes[r->mesh].vertexCount), outside = 0;
    for (int32_t i = 0; i < indexCount; ++i)
        outside |= part->indices[i] >= limit;
    return !outside;
}

// A chunk of mesh parts: its count, then each record read by read, in rising mesh order.
template <typename Part, typename ReadRecord>
bool ReadParts(Payload& in, const CMeshFrame& frame, int64_t minRecordBytes, ReadRecord read,
               PartRecords<Part>* out) {
    int32_t count = 0;
    if (out->count >= 0 || !in.Int(&count) || count < 0 || count > frame.meshCount ||
        count * minRecordBytes > in.left)
        return false;
    out->records = new (std::nothrow) typename PartRecords<Part>::Record[count > 0 ? count : 1]();
    if (!out->records)
        return false;
    out->count = count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t previous = i > 0 ? out->records[i - 1].mesh : -1;
        if (!read(in, frame, previous, &out->records[i]))
            return false;
    }
    return true;
}

// One chunk: a known one read to its last byte, once; another passed over by its size.
bool ReadChunk(CFileStream* stream, const CMeshFrame& frame, Block* block) {
    char     id[mesChunkIdLength];
    uint32_t size = 0;
    if (!ReadChunkHeader(stream, id, &size))
        return false;
    Payload in{stream, size};
    bool    read;
    if (!std::memcmp(id, mesChunkMaterials, sizeof id))
        read = block->materialCount < 0 && ReadMaterials(in, frame, block);
    else if (!std::memcmp(id, mesChunkColours, sizeof id))
        read = block->colourCount < 0 && ReadColourChunk(in, frame, block);
    else if (!std::memcmp(id, mesChunkSkins, sizeof id))
        read = ReadParts(in, frame, mesMinSkinBytes, ReadSkin, &block->skins);
    else if (!std::memcmp(id, mesChunkMorphs, sizeof id))
        read = ReadParts(in, frame, mesMinMorphBytes, ReadMorph, &block->morphs);
    else if (!std::memcmp(id, mesChunkPrimitives, sizeof id))
        read = ReadParts(in, frame, mesMinPrimitivesBytes, ReadPrimitives, &block->primitives);
    else
        return SkipBytes(stream, size);
    return read && in.left == 0;
}

bool ReadBlock(CFileStream* stream, const CMeshFrame& frame, Block* block) {
    int32_t chunkCount = 0;
    if (!ReadExtrasHeader(stream, &chunkCount))
        return false;
    for (int32_t i = 0; i < chunkCount; ++i) {
        if (!ReadChunk(stream, frame, block))
            return false;
    }
    return BytesLeft(stream) == 0;
}

bool Blends(const Block& block) {
    for (int32_t i = 0; i < block.materialCount; ++i) {
        if (block.materials[i].alphaMode == mesAlphaBlend)
            return true;
    }
    return false;
}

// Room for every face group of the frame, made before anything is stored, so that listing the
// blended ones afterwards cannot fail.
BlendedGroup* GroupRoom(const CMeshFrame& frame) {
    int64_t groups = 0;
    for (int32_t i = 0; i < frame.meshCount; ++i)
        groups += frame.meshes[i].faceGroupCount;
    return new (std::nothrow) BlendedGroup[std::max<int64_t>(groups, 1)];
}

void ClearExtras(CMeshFrame* frame) {
    for (int32_t i = 0; i < frame->meshCount; ++i) {
        CMesh& mesh = frame->meshes[i];
        delete[] mesh.colours;
        delete mesh.skin;
        delete mesh.morph;
        delete mesh.primitives;
        mesh.colours = nullptr, mesh.skin = nullptr, mesh.morph = nullptr;
        mesh.primitives = nullptr;
    }
    CUnknown* material = frame->firstMaterial;
    for (int32_t i = 0; i < frame->materialCount && material; ++i, material = material->GetNext()) {
        CMaterial* m = static_cast<CMaterial*>(material);
        m->alphaMode = mesAlphaOpaque, m->alphaCutoff = 0.5f, m->unlit = false, m->oneSided = false;
        m->emissive[0] = m->emissive[1] = m->emissive[2] = 0.0f;
    }
    delete[] frame->blended;
    frame->blended = nullptr;
    frame->blendedCount = 0;
}

void StoreMaterial(const MaterialRecord& r, CMaterial* m) {
    m->alphaMode = r.alphaMode;
    m->alphaCutoff = std::clamp(r.alphaCutoff, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
        m->emissive[i] = std::clamp(r.emissive[i], 0.0f, 1.0f);
    m->unlit = (r.flags & mesFlagUnlit) != 0;
    m->oneSided = (r.flags & mesFlagOneSided) != 0;
}

// Hands each record's part to its mesh.
template <typename Part>
void StoreParts(CMeshFrame* frame, PartRecords<Part>* parts, Part* CMesh::*member) {
    for (int32_t i = 0; i < std::max(parts->count, 0); ++i) {
        frame->meshes[parts->records[i].mesh].*member = parts->records[i].part;
        parts->records[i].part = nullptr;
    }
}

// Stores what the block holds (the colours and mesh parts change hands) and lists the blended
// groups in room, when there is one.
void Store(CMeshFrame* frame, Block* block, BlendedGroup* room) {
    ClearExtras(frame);
    CUnknown* material = frame->firstMaterial;
    int32_t   at = 0;
    for (int32_t i = 0; i < std::max(block->materialCount, 0); ++i) {
        const MaterialRecord& r = block->materials[i];
        for (; at < r.material; ++at) // the indices rise and stay below the scene's count
            material = material->GetNext();
        StoreMaterial(r, static_cast<CMaterial*>(material));
    }
    for (int32_t i = 0; i < std::max(block->colourCount, 0); ++i) {
        frame->meshes[block->colours[i].mesh].colours = block->colours[i].colours;
        block->colours[i].colours = nullptr;
    }
    StoreParts(frame, &block->skins, &CMesh::skin);
    StoreParts(frame, &block->morphs, &CMesh::morph);
    StoreParts(frame, &block->primitives, &CMesh::primitives);
    frame->blended = room;
    for (int32_t m = 0; room && m < frame->meshCount; ++m) {
        for (int32_t g = 0; g < frame->meshes[m].faceGroupCount; ++g) {
            if (frame->meshes[m].faceGroups[g].Blended())
                room[frame->blendedCount++] = BlendedGroup{m, g, 0.0f};
        }
    }
}

} // namespace

bool LoadSceneExtras(CMeshFrame* frame, const char* fileName) {
    if (frame->sceneEnd < 0 || frame->sceneEnd > INT32_MAX)
        return false;
    CFileStream stream;
    if (!stream.Open(fileName, FileModeRead) ||
        stream.Seek(static_cast<int32_t>(frame->sceneEnd), 0) != 0)
        return false;
    int64_t left = BytesLeft(&stream);
    if (left == 0)
        return true;
    Block block;
    if (left < 0 || !ReadBlock(&stream, *frame, &block))
        return false;
    BlendedGroup* room = Blends(block) ? GroupRoom(*frame) : nullptr;
    if (Blends(block) && !room)
        return false;
    Store(frame, &block, room);
    return true;
}

bool MorphWeightsFit(const CMeshFrame& frame, const CKeyFrame& animation) {
    for (int32_t i = 0; i < animation.morphTrackCount; ++i) {
        const MorphWeightTrack& track = animation.morphTracks[i];
        if (track.mesh < 0 || track.mesh >= frame.meshCount || !frame.meshes[track.mesh].morph ||
            frame.meshes[track.mesh].morph->targetCount != track.targetCount)
            return false;
    }
    return true;
}
