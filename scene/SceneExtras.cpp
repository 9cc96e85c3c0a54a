// The extras block: the header, the chunks (materials, vertex colours, others passed over), each
// record checked, and what it holds stored only once the whole block has been read.
#include "scene/SceneExtras.h"

#include "io/FileStream.h"
#include "io/MesFormat.h"
#include "resource/Material.h"
#include "scene/Mesh.h"
#include "scene/MeshFace.h"
#include "scene/MeshFrame.h"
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

// What a block holds until it is stored; it frees whatever it still owns.
struct Block {
    MaterialRecord* materials = nullptr;
    int32_t         materialCount = -1; // -1: no MATL chunk (yet)
    ColourRecord*   colours = nullptr;
    int32_t         colourCount = -1; // -1: no VCOL chunk (yet)

    ~Block() {
        for (int32_t i = 0; i < colourCount; ++i)
            delete[] colours[i].colours;
        delete[] colours;
        delete[] materials;
    }
};

// A chunk's payload: reads that never pass its end.
struct Payload {
    CFileStream* stream;
    int64_t      left; // bytes of the payload not yet read

    bool Take(void* out, int64_t bytes) {
        if (bytes > left)
            return false;
        left -= bytes;
        return bytes == 0 || stream->Read(out, static_cast<int32_t>(bytes), 1) == 1;
    }
    bool Int(int32_t* value) { return Take(value, 4); }
};

bool Finite(const float* values, int count) {
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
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

// Moves the stream past bytes that the file is known to hold.
bool Skip(CFileStream* stream, int64_t bytes) {
    while (bytes > 0) {
        int32_t step = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
        if (stream->Seek(step, 1) != 0)
            return false;
        bytes -= step;
    }
    return true;
}

// One chunk: a known one read to its last byte, once; another passed over by its size.
bool ReadChunk(CFileStream* stream, const CMeshFrame& frame, Block* block) {
    char     id[mesChunkIdLength];
    uint32_t size = 0;
    if (stream->Read(id, sizeof id, 1) != 1 || stream->Read(&size, sizeof size, 1) != 1 ||
        !HoldsBytes(stream, size))
        return false;
    Payload in{stream, size};
    bool    read;
    if (!std::memcmp(id, mesChunkMaterials, sizeof id))
        read = block->materialCount < 0 && ReadMaterials(in, frame, block);
    else if (!std::memcmp(id, mesChunkColours, sizeof id))
        read = block->colourCount < 0 && ReadColourChunk(in, frame, block);
    else
        return Skip(stream, size);
    return read && in.left == 0;
}

bool ReadBlock(CFileStream* stream, const CMeshFrame& frame, Block* block) {
    char    tag[256];
    int32_t version = 0, chunkCount = 0;
    if (!ReadName(stream, tag, mesExtrasTagLength) || std::strcmp(tag, mesExtrasTag) != 0 ||
        stream->Read(&version, sizeof version, 1) != 1 || version != mesExtrasVersion ||
        !ReadCount(stream, &chunkCount, mesChunkHeaderBytes))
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
        delete[] frame->meshes[i].colours;
        frame->meshes[i].colours = nullptr;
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

// Stores what the block holds (the colours change hands) and lists the blended groups in room,
// when there is one.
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
