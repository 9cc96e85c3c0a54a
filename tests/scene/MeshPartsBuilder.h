// Builds the payloads of the extras block's mesh-part chunks (SKIN, MORF, PRIM) for tests, to go
// into MesExtras::others; every count is written as given, so a test can make one wrong.
#pragma once

#include "io/MesFormat.h"
#include "support/TempFile.h"

#include <array>
#include <cstdint>
#include <vector>

struct SkinJointRecord {
    int32_t               node = 0;
    std::array<float, 12> bind = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}; // three rows
};

// Per vertex: position and normal in the skin's coordinates, four joints and four weights.
struct SkinVertexRecord {
    std::array<float, 6>    place = {0, 0, 0, 0, 0, 1};
    std::array<uint16_t, 4> joints = {0, 0, 0, 0};
    std::array<float, 4>    weights = {1, 0, 0, 0};
};

struct SkinRecord {
    int32_t                       mesh = 0;
    int32_t                       vertexCount = -1; // -1 writes vertices.size()
    int32_t                       jointCount = -1;  // -1 writes joints.size()
    std::vector<SkinJointRecord>  joints;
    std::vector<SkinVertexRecord> vertices;
};

struct MorphRecord {
    int32_t            mesh = 0;
    int32_t            vertexCount = 0;
    int32_t            targetCount = -1; // -1 writes weights.size()
    std::vector<float> weights;
    uint8_t            flags = 0;
    std::vector<float> positions; // targets x vertices x 3
    std::vector<float> normals;   // the same, when flags has mesMorphNormals
};

struct PrimitiveRecord {
    int32_t              mesh = 0;
    uint8_t              kind = mesPrimitivePoints;
    int32_t              material = 0;
    std::vector<int32_t> indices;
    int32_t              indexCount = -1; // -1 writes indices.size()
};

inline int32_t CountOr(int32_t given, size_t actual) {
    return given >= 0 ? given : static_cast<int32_t>(actual);
}

inline std::vector<uint8_t> SkinChunk(const std::vector<SkinRecord>& records) {
    ByteWriter w;
    w.I32(static_cast<int32_t>(records.size()));
    for (const SkinRecord& r : records) {
        w.I32(r.mesh).I32(CountOr(r.vertexCount, r.vertices.size()));
        w.I32(CountOr(r.jointCount, r.joints.size()));
        for (const SkinJointRecord& j : r.joints)
            w.I32(j.node).Raw(j.bind.data(), 48);
        for (const SkinVertexRecord& v : r.vertices)
            w.Raw(v.place.data(), 24);
        for (const SkinVertexRecord& v : r.vertices)
            w.Raw(v.joints.data(), 8).Raw(v.weights.data(), 16);
    }
    return w.bytes;
}

inline std::vector<uint8_t> MorphChunk(const std::vector<MorphRecord>& records) {
    ByteWriter w;
    w.I32(static_cast<int32_t>(records.size()));
    for (const MorphRecord& r : records) {
        w.I32(r.mesh).I32(r.vertexCount).I32(CountOr(r.targetCount, r.weights.size()));
        w.Raw(r.weights.data(), 4 * r.weights.size()).U8(r.flags);
        w.Raw(r.positions.data(), 4 * r.positions.size());
        w.Raw(r.normals.data(), 4 * r.normals.size());
    }
    return w.bytes;
}

inline std::vector<uint8_t> PrimitiveChunk(const std::vector<PrimitiveRecord>& records) {
    ByteWriter w;
    w.I32(static_cast<int32_t>(records.size()));
    for (const PrimitiveRecord& r : records) {
        w.I32(r.mesh).U8(r.kind).I32(r.material).I32(CountOr(r.indexCount, r.indices.size()));
        w.Raw(r.indices.data(), 4 * r.indices.size());
    }
    return w.bytes;
}
