// Builds keyframe files for tests, field by field.
#pragma once

#include "io/KnxFormat.h"
#include "math/Types.h"
#include "support/TempFile.h"

#include <string>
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
