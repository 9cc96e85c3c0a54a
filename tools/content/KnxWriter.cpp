// The .KNX writer.
#include "tools/content/KnxWriter.h"

#include "io/KnxFormat.h"
#include "tools/content/FileBytes.h"

#include <cstdint>

namespace {

void Key(ByteOut& out, const PoseKey& key) {
    out.F32(key.position.x), out.F32(key.position.y), out.F32(key.position.z);
    out.F32(key.rotation.x), out.F32(key.rotation.y), out.F32(key.rotation.z);
    out.F32(key.rotation.w);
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
