// Writes keyframe animations (.KNX): the header ("RIFF", version 100, node count, reserved word,
// frame count) and one track per node with its name, parent and keys, then the extras block
// with the morph weights when there are any. Like the .MES writer it
// writes what it is given; tools/content/KnxCheck.h judges the rules a loader applies.
#pragma once

#include "math/Types.h"

#include <cstdint>
#include <string>
#include <vector>

class StagedFiles;

struct KnxTrackData {
    std::string          name;
    int32_t              parent; // an earlier track's index, or -1 for a root
    std::vector<PoseKey> keys;   // key k is the pose at frame k, relative to the parent
};

// The MWGT chunk's record (docs/mes-extras.md): a mesh's morph target weights at each frame.
struct KnxMorphWeights {
    int32_t            mesh = 0;    // the mesh's index in the scene
    int32_t            targets = 0; // the mesh's target count T
    std::vector<float> weights;     // frameCount x T, frame by frame
};

struct KnxAnimation {
    uint32_t                     reserved = 0;
    uint32_t                     frameCount = 0; // keys in every track
    std::vector<KnxTrackData>    tracks;
    std::vector<KnxMorphWeights> morphWeights; // in mesh order; written in an extras block
};

// The file's bytes. False, with the problem, when the animation cannot be represented: a track
// whose key count is not frameCount, a name longer than 255 characters, more than 2^31 - 1
// tracks, or morph weights that are not frameCount x targets or take more than the chunk's size
// field counts. An animation without morph weights has no extras block.
bool EncodeKnx(const KnxAnimation& animation, std::vector<uint8_t>* bytes, std::string* problem);

// EncodeKnx, then the whole file through a temporary file beside it; false with the problem
// (the old file untouched, nothing left behind).
bool WriteKnx(const char* path, const KnxAnimation& animation, std::string* problem);
// EncodeKnx, then the file written into files, which moves it into place on Commit.
bool WriteKnx(StagedFiles* files, const std::string& path, const KnxAnimation& animation,
              std::string* problem);
