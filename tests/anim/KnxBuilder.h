// Builds keyframe files for tests, field by field.
#pragma once

#include "io/KnxFormat.h"
#include "math/Types.h"
#include "support/TempFile.h"

#include <string>
#include <utility>
#include <vector>

struct KnxTrack {
    std::string          name;
    int32_t              parent;
    std::vector<PoseKey> keys;
};

inline PoseKey MakeKey(float seed) {
    return PoseKey{{seed, seed + 1, seed + 2}, {0.0f, 0.0f, 0.0f, 1.0f}};
}

inline std::vector<uint8_t> BuildKnx(const std::vector<KnxTrack>& tracks, uint32_t frameCount,
                                     const std::string& tag = knxTag, int32_t version = knxVersion,
                                     uint32_t reserved = 0xCAFE) {
    ByteWriter out;
    out.Text(tag)
        .I32(version)
        .I32(static_cast<int32_t>(tracks.size()))
        .U32(reserved)
        .U32(frameCount);
    for (const KnxTrack& track : tracks) {
        out.Text(track.name).I32(track.parent);
        out.Raw(track.keys.data(), track.keys.size() * sizeof(PoseKey));
    }
    return out.bytes;
}

// One MWGT record: frames x targets weights, frame by frame.
struct BuiltMorphWeights {
    int32_t            mesh = 0;
    int32_t            targetCount = 1;
    int32_t            frameCount = 0;
    std::vector<float> weights;
};

// The extras block after an animation's tracks: the tag, version, the MWGT chunk (when records is
// given) and the other chunks as given (id and payload).
inline std::vector<uint8_t>
BuildKnxExtras(const std::vector<BuiltMorphWeights>*                            records,
               const std::vector<std::pair<std::string, std::vector<uint8_t>>>& others = {},
               const std::string& tag = "VEXT", int32_t version = 1) {
    ByteWriter w;
    w.Text(tag).I32(version).I32(static_cast<int32_t>((records ? 1 : 0) + others.size()));
    if (records) {
        ByteWriter p;
        p.I32(static_cast<int32_t>(records->size()));
        for (const BuiltMorphWeights& r : *records)
            p.I32(r.mesh)
                .I32(r.targetCount)
                .I32(r.frameCount)
                .Raw(r.weights.data(), 4 * r.weights.size());
        w.Raw(knxChunkMorphWeights, 4).U32(static_cast<uint32_t>(p.bytes.size()));
        w.Raw(p.bytes.data(), p.bytes.size());
    }
    for (const auto& [id, payload] : others) {
        w.Raw(id.data(), 4).U32(static_cast<uint32_t>(payload.size()));
        w.Raw(payload.data(), payload.size());
    }
    return w.bytes;
}
