// The .KNX writer.
#include "tools/content/KnxWriter.h"

#include "io/KnxFormat.h"
#include "io/MesFormat.h"
#include "tools/content/FileBytes.h"

#include <cstdint>

namespace {

void Key(ByteOut& out, const PoseKey& key) {
    out.F32(key.position.x), out.F32(key.position.y), out.F32(key.position.z);
    out.F32(key.rotation.x), out.F32(key.rotation.y), out.F32(key.rotation.z);
    out.F32(key.rotation.w);
}

// The extras block with the MWGT chunk, when there are morph weights.
bool Extras(ByteOut& out, const KnxAnimation& animation, std::string* problem) {
    if (animation.morphWeights.empty())
        return true;
    int64_t size = 4;
    for (const KnxMorphWeights& record : animation.morphWeights) {
        if (record.targets < 0 ||
            int64_t(record.weights.size()) != int64_t(animation.frameCount) * record.targets) {
            *problem = "the morph weights of mesh " + std::to_string(record.mesh) + " are " +
                       std::to_string(record.weights.size()) + ", not " +
                       std::to_string(animation.frameCount) + " frames of " +
                       std::to_string(record.targets);
            return false;
        }
        size += knxMinMorphWeightsBytes + 4 * int64_t(record.weights.size());
    }
    if (size > UINT32_MAX || animation.morphWeights.size() > INT32_MAX) {
        *problem = "the morph weights take more than 2^32 - 1 bytes";
        return false;
    }
    out.Text(mesExtrasTag);
    out.I32(mesExtrasVersion);
    out.I32(1);
    out.Raw(knxChunkMorphWeights, mesChunkIdLength);
    out.U32(uint32_t(size));
    out.I32(int32_t(animation.morphWeights.size()));
    for (const KnxMorphWeights& record : animation.morphWeights) {
        out.I32(record.mesh);
        out.I32(record.targets);
        out.I32(int32_t(animation.frameCount));
        out.F32s(record.weights.data(), record.weights.size());
    }
    return true;
}

} // namespace

bool EncodeKnx(const KnxAnimation& animation, std::vector<uint8_t>* bytes, std::string* problem) {
    if (animation.tracks.size() > INT32_MAX) {
        *problem = "more than 2^31 - 1 tracks";
        return false;
    }
    ByteOut out;
    out.Text(knxTag);
    out.I32(knxVersion);
    out.I32(static_cast<int32_t>(animation.tracks.size()));
    out.U32(animation.reserved);
    out.U32(animation.frameCount);
    for (size_t i = 0; i < animation.tracks.size(); ++i) {
        const KnxTrackData& track = animation.tracks[i];
        if (track.keys.size() != animation.frameCount) {
            *problem = "track " + std::to_string(i) + " has " + std::to_string(track.keys.size()) +
                       " keys, not the frame count " + std::to_string(animation.frameCount);
            return false;
        }
        out.Text(track.name);
        out.I32(track.parent);
        for (const PoseKey& key : track.keys)
            Key(out, key);
    }
    if (!Extras(out, animation, problem))
        return false;
    if (out.Failed()) {
        *problem = "a track name is longer than 255 characters";
        return false;
    }
    out.Take(bytes);
    return true;
}

bool WriteKnx(const char* path, const KnxAnimation& animation, std::string* problem) {
    std::vector<uint8_t> bytes;
    return EncodeKnx(animation, &bytes, problem) && WriteWholeFile(path, bytes, problem);
}

bool WriteKnx(StagedFiles* files, const std::string& path, const KnxAnimation& animation,
              std::string* problem) {
    std::vector<uint8_t> bytes;
    return EncodeKnx(animation, &bytes, problem) && files->Write(path, bytes, problem);
}
