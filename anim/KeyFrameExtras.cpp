// The animation's extras block: the header, the chunks (morph weights, others passed over), each
// record checked, and the weights stored only once the whole block has been read.
#include "anim/KeyFrameExtras.h"

#include "anim/KeyFrame.h"
#include "io/ExtrasBlock.h"
#include "io/FileStream.h"
#include "io/KnxFormat.h"
#include "io/MesFormat.h"

#include <cstring>
#include <new>

namespace {

// The weights read so far; it frees whatever it still owns.
struct Weights {
    MorphWeightTrack* tracks = nullptr;
    int32_t           count = -1; // -1: no MWGT chunk (yet)

    ~Weights() {
        for (int32_t i = 0; i < count; ++i)
            delete[] tracks[i].weights;
        delete[] tracks;
    }
};

bool ReadTrack(ChunkPayload& in, uint32_t frameCount, int32_t previous, MorphWeightTrack* r) {
    int32_t frames = 0;
    if (!in.Int(&r->mesh) || !in.Int(&r->targetCount) || !in.Int(&frames) || r->mesh <= previous ||
        r->targetCount < 1 || frames < 0 || static_cast<uint32_t>(frames) != frameCount)
        return false;
    // frames x targets x 4 bytes, checked against the payload before it is multiplied out.
    if (frames > 0 && r->targetCount > in.left / 4 / frames)
        return false;
    int64_t count = int64_t{frames} * r->targetCount;
    r->weights = new (std::nothrow) float[count > 0 ? count : 1];
    return r->weights && in.Take(r->weights, count * 4) && AllFinite(r->weights, count);
}

bool ReadWeights(ChunkPayload& in, uint32_t frameCount, Weights* out) {
    int32_t count = 0;
    if (!in.Int(&count) || count < 0 || count > in.left / knxMinMorphWeightsBytes)
        return false;
    out->tracks = new (std::nothrow) MorphWeightTrack[count > 0 ? count : 1]();
    if (!out->tracks)
        return false;
    out->count = count;
    for (int32_t i = 0; i < count; ++i) {
        int32_t previous = i > 0 ? out->tracks[i - 1].mesh : -1;
        if (!ReadTrack(in, frameCount, previous, &out->tracks[i]))
            return false;
    }
    return in.left == 0;
}

bool ReadBlock(CFileStream* stream, uint32_t frameCount, Weights* out) {
    int32_t chunkCount = 0;
    if (!ReadExtrasHeader(stream, &chunkCount))
        return false;
    for (int32_t i = 0; i < chunkCount; ++i) {
        char     id[mesChunkIdLength];
        uint32_t size = 0;
        if (!ReadChunkHeader(stream, id, &size))
            return false;
        ChunkPayload in{stream, size};
        if (std::memcmp(id, knxChunkMorphWeights, sizeof id) != 0) {
            if (!SkipBytes(stream, size))
                return false;
        } else if (out->count >= 0 || !ReadWeights(in, frameCount, out)) {
            return false;
        }
    }
    return BytesLeft(stream) == 0;
}

} // namespace

bool LoadKeyFrameExtras(CKeyFrame* animation, const char* fileName) {
    if (animation->tracksEnd < 0 || animation->tracksEnd > INT32_MAX)
        return false;
    CFileStream stream;
    if (!stream.Open(fileName, FileModeRead) ||
        stream.Seek(static_cast<int32_t>(animation->tracksEnd), 0) != 0)
        return false;
    int64_t left = BytesLeft(&stream);
    if (left == 0)
        return true;
    Weights weights;
    if (left < 0 || !ReadBlock(&stream, animation->frameCount, &weights))
        return false;
    ReleaseMorphWeights(animation); // a block without MWGT leaves none
    animation->morphTracks = weights.tracks;
    animation->morphTrackCount = weights.count < 0 ? 0 : weights.count;
    weights.tracks = nullptr, weights.count = -1;
    return true;
}
